#include "files/history_file.h"

#include "core/slot_commands.h"
#include "files/cp932.h"
#include "files/shared_save.h"

namespace mivona {
namespace {

// What a file another copy wrote since this run read it holds now, with
// this run's changes.
std::optional<std::string> MergedBytes(const MemoPad& pad, const std::string& path) {
  HistoryLists merged;
  FileInfo stamp;
  switch (ReadHistoryFile(path, merged, stamp, Kept::kForAMerge)) {
    case HistoryLoad::kLoaded:
      MergeIntoLists(merged, pad.unwrittenPhrases.List());
      return FormatPhraseHistory(merged);
    case HistoryLoad::kMissing:
      // Gone: no copy of the program removes it, so nothing is lost by
      // writing the lists this run holds.
      return FormatPhraseHistory(pad);
    case HistoryLoad::kUnreadable:
      break;
  }
  // What another wrote cannot be read, so it cannot be kept: it stays.
  return std::nullopt;
}

}  // namespace

HistoryLoad LoadPhraseHistory(MemoPad& pad, HistoryFile& file) {
  // From now on the lists are the file's: a phrase is in them once, as the file keeps it.
  pad.historyKeeps = KeptInCp932;
  HistoryLists read;
  FileInfo stamp;
  const HistoryLoad loaded = ReadHistoryFile(file.path, read, stamp, Kept::kForTheRun);
  if (loaded == HistoryLoad::kUnreadable) {
    file.unreadable = true;
    return loaded;
  }
  file.known = stamp;
  if (loaded == HistoryLoad::kMissing) return loaded;
  for (std::size_t s = 0; s < kSlotCount; ++s) pad.slots[s].AppendList(std::move(read[s]));
  return loaded;
}

void MergeIntoLists(HistoryLists& lists, const std::vector<RecordedPhrase>& changes) {
  // In order, as this run made them: a phrase recorded, an entry removed.
  for (const RecordedPhrase& change : changes) ApplyToHistory(lists[change.slot], change, KeptInCp932);
}

bool SavePhraseHistory(MemoPad& pad, HistoryFile& file, Desk& desk, std::optional<LockHolder>* staleHolder) {
  const SharedSave save = SaveUnderLock(
      file.path, file.known,
      [&](bool unchanged) { return unchanged ? FormatPhraseHistory(pad) : MergedBytes(pad, file.path); },
      desk);
  if (staleHolder) *staleHolder = save.staleHolder;
  if (!save.saved) return false;
  if (file.known) file.known = save.written;
  // Writing walks every list by selecting its entries in turn. A failed
  // save walks nothing, so the fields keep what the user typed.
  for (auto& slot : pad.slots)
    if (slot.EntryCount() > 0) slot.Select(slot.EntryCount() - 1);
  pad.HistoriesWritten();
  return true;
}

}  // namespace mivona
