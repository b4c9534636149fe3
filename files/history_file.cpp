#include "files/history_file.h"

#include "files/cp932.h"
#include "files/file_io.h"
#include "files/text_lines.h"

namespace mivona {

PhraseLists ParsePhraseHistory(std::string_view bytes) {
  PhraseLists lists;
  std::size_t section = 0;
  // Each line is decoded straight into its entry: no copy of the whole text.
  ForEachLine(bytes, [&](std::string_view line) {
    if (line == ",") {
      ++section;
      return section < kSlotCount;  // past the seventh separator nothing more counts
    }
    lists[section].push_back(DecodeCp932(line));
    return true;
  });
  return lists;
}

std::string FormatPhraseHistory(const MemoPad& pad) {
  std::size_t units = 0;
  for (const auto& slot : pad.slots)
    for (const auto& entry : slot.Entries()) units += entry.size() + 2;
  std::string bytes;
  bytes.reserve(units * 2 + 3 * kSlotCount);
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    if (s > 0) bytes += ",\r\n";
    for (const auto& entry : pad.slots[s].Entries()) {
      // Its line would read back as a separator and move every later
      // section down: such an entry lives only while the program runs.
      if (entry == u",") continue;
      AppendCp932(entry, bytes);
      bytes += "\r\n";
    }
  }
  return bytes;
}

HistoryLoad LoadPhraseHistory(MemoPad& pad, const std::string& path) {
  ReadResult read = ReadRegularFile(path);
  if (read.status == ReadStatus::kMissing) return HistoryLoad::kMissing;
  if (read.status != ReadStatus::kOk) return HistoryLoad::kUnreadable;
  PhraseLists lists = ParsePhraseHistory(read.bytes);
  for (std::size_t s = 0; s < kSlotCount; ++s)
    if (!lists[s].empty()) pad.slots[s].AppendEntries(std::move(lists[s]));
  return HistoryLoad::kLoaded;
}

bool SavePhraseHistory(MemoPad& pad, const std::string& path) {
  if (!SaveFile(path, FormatPhraseHistory(pad))) return false;
  // Writing walks every list by selecting its entries in turn. A failed
  // save walks nothing, so the fields keep what the user typed.
  for (auto& slot : pad.slots)
    if (slot.EntryCount() > 0) slot.Select(slot.EntryCount() - 1);
  pad.HistoriesWritten();
  return true;
}

}  // namespace mivona
