#include "files/history_format.h"

#include "files/cp932.h"
#include "files/file_io.h"
#include "files/file_stamp.h"

namespace mivona {

bool HistoryReader::Line(std::string_view line) {
  if (line == ",") {
    ++section_;
    return section_ < kSlotCount;  // past the seventh separator nothing more counts
  }
  onEntry_(static_cast<Slot>(section_), line);
  return true;
}

void HistoryReader::Feed(std::string_view piece) {
  lines_.Feed(piece, [this](std::string_view line) { return Line(line); });
}

void HistoryReader::Finish() {
  lines_.Finish([this](std::string_view line) { return Line(line); });
}

PhraseLists ParsePhraseHistory(std::string_view bytes) {
  PhraseLists lists;
  HistoryReader reader([&](Slot slot, std::string_view line) { lists[slot].push_back(DecodeCp932(line)); });
  reader.Feed(bytes);
  reader.Finish();
  return lists;
}

std::string FormatPhraseHistory(const MemoPad& pad) { return FormatPhraseHistory(pad.slots); }

std::string FormatPhraseHistory(const HistoryLists& lists) {
  std::size_t units = 0;
  for (const auto& slot : lists)
    for (std::size_t i = 0; i < slot.EntryCount(); ++i) units += slot.Entry(i).size() + 2;
  std::string bytes;
  bytes.reserve(units * 2 + 3 * kSlotCount);
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    if (s > 0) bytes += ",\r\n";
    const PhraseSlot& slot = lists[s];
    for (std::size_t i = 0; i < slot.EntryCount(); ++i) {
      const std::u16string_view entry = slot.Entry(i);
      // Its line would read back as a separator and move every later
      // section down: such an entry lives only while the program runs.
      if (entry == u",") continue;
      AppendCp932(entry, bytes);
      bytes += "\r\n";
    }
  }
  return bytes;
}

HistoryLoad ReadHistoryFile(const std::string& path, HistoryLists& read, FileInfo& stamp, Kept kept) {
  // Lists kept for the run are read twice: first to count, so that each list
  // takes its room once and keeps no spare copy of what it grew out of, then
  // to fill. A merge's go as soon as they are written: they grow as read.
  if (kept == Kept::kForTheRun) {
    std::array<std::size_t, kSlotCount> entries{}, units{};
    HistoryReader count([&](Slot slot, std::string_view line) {
      ++entries[slot];
      units[slot] += DecodedCp932Length(line);
    });
    const ReadStatus counted = ReadRegularFileInPieces(
        path, [](std::size_t) {}, [&](std::string_view piece) { count.Feed(piece); });
    if (counted == ReadStatus::kMissing) return HistoryLoad::kMissing;
    if (counted != ReadStatus::kOk) return HistoryLoad::kUnreadable;
    count.Finish();
    for (std::size_t s = 0; s < kSlotCount; ++s) read[s].Reserve(entries[s], units[s]);
  }
  std::u16string entry;
  HistoryReader fill([&](Slot slot, std::string_view line) {
    entry.clear();
    AppendDecodedCp932(line, entry);
    read[slot].AddEntry(entry);
  });
  // The stamp is that of the file the entries come from.
  ContentHash hash;
  bool hashing = false;  // only a whole-second stamp needs the content's hash
  const ReadStatus filled = ReadRegularFileInPieces(
      path, [&](std::size_t) { hashing = TimeInWholeSeconds(stamp); },
      [&](std::string_view piece) {
        if (hashing) hash.Feed(piece);
        fill.Feed(piece);
      },
      &stamp);
  if (filled == ReadStatus::kMissing) return HistoryLoad::kMissing;
  if (filled != ReadStatus::kOk) return HistoryLoad::kUnreadable;
  fill.Finish();
  stamp = WithContent(stamp, hash.value());
  return HistoryLoad::kLoaded;
}

}  // namespace mivona
