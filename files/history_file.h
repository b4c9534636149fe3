#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/memo_pad.h"
#include "files/history_format.h"
#include "files/lock_file.h"

namespace mivona {

inline constexpr char kHistoryFileName[] = "Mivona.dat";

// The history file as this run knows it.
struct HistoryFile {
  std::string path = kHistoryFileName;
  // The file as this run last read or wrote it; none before this run read
  // it. Another copy of the program may write the file in the meantime:
  // the save merges then.
  std::optional<FileInfo> known = {};
  // The file was there but could not be read: the lists start empty, and
  // the end leaves the file as it is rather than write them over it.
  bool unreadable = false;
};

// Appends the file's entries to the seven lists; the slot texts stay as they
// are. file remembers it as it was read (or that there was none, or that it
// could not be read), and the pad that its lists hold a phrase once as the
// file keeps it, in code page 932.
HistoryLoad LoadPhraseHistory(MemoPad& pad, HistoryFile& file);

// Applies this run's changes, in their order, to lists read from the file,
// with the rule that recorded them in the pad: a phrase its list does not
// hold (as the file keeps it) goes on top, one it holds keeps its place.
void MergeIntoLists(HistoryLists& lists, const std::vector<RecordedPhrase>& changes);

// Writes the seven lists, all but entries that are exactly ",", as every
// shared file is saved (SaveUnderLock). When the file changed since this run
// last read or wrote it (another copy of the program saved its histories),
// what it holds now takes this run's unwritten phrases (MergeIntoLists) and
// that is written instead: the pad's lists stay as they are. A run that
// never read the file writes its lists. Once written, each slot is left
// showing its last entry. Returns false, with the slots and the file
// untouched, when the file could not be written, the lock stayed held, or
// the changed file could not be read; staleHolder then names whoever left
// a stale lock file that this user may not remove.
bool SavePhraseHistory(MemoPad& pad, HistoryFile& file, Desk& desk = Desk::Real(),
                       std::optional<LockHolder>* staleHolder = nullptr);

}  // namespace mivona
