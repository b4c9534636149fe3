#include "history_file.h"

#include "cp932.h"
#include "file_io.h"
#include "text_lines.h"

namespace mivona {

PhraseLists ParsePhraseHistory(std::u16string_view text) {
  PhraseLists lists;
  std::size_t section = 0;
  ForEachLine(text, [&](std::u16string_view line) {
    if (line == u",") {
      ++section;
      return section < kSlotCount;  // past the seventh separator nothing more counts
    }
    lists[section].emplace_back(line);
    return true;
  });
  return lists;
}

std::u16string FormatPhraseHistory(const MemoPad& pad) {
  std::u16string text;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    if (s > 0) text += u",\r\n";
    for (const auto& entry : pad.slots[s].Entries()) {
      text += entry;
      text += kLineEnd;
    }
  }
  return text;
}

HistoryLoad LoadPhraseHistory(MemoPad& pad, const std::string& path) {
  ReadResult read = ReadRegularFile(path);
  if (read.status == ReadStatus::kMissing) return HistoryLoad::kMissing;
  if (read.status != ReadStatus::kOk) return HistoryLoad::kUnreadable;
  PhraseLists lists = ParsePhraseHistory(DecodeCp932(read.bytes));
  for (std::size_t s = 0; s < kSlotCount; ++s)
    if (!lists[s].empty()) pad.slots[s].AppendEntries(std::move(lists[s]));
  return HistoryLoad::kLoaded;
}

bool SavePhraseHistory(MemoPad& pad, const std::string& path) {
  const bool saved = WriteFileAtomically(path, EncodeCp932(FormatPhraseHistory(pad)));
  // Writing walks every list by selecting its entries in turn.
  for (auto& slot : pad.slots)
    if (slot.EntryCount() > 0) slot.Select(slot.EntryCount() - 1);
  return saved;
}

}  // namespace mivona
