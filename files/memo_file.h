#pragma once

#include <map>
#include <string>

#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"
#include "files/file_system.h"
#include "files/lock_file.h"

namespace mivona {

// Each memo file as this run last opened or saved it, by its path, so that
// a save asks before it writes over someone else's change.
using MemoStamps = std::map<std::u16string, FileInfo>;

// btnOpen: after asking, replaces the memo with the file memoPath names. The
// memo changes only when the whole file was read; true then.
bool OpenMemoFile(MemoPad& pad, Dialogs& dialogs, MemoStamps& stamps);

// btnSave: after asking, writes the memo to memoPath as every shared file
// is saved (SaveUnderLock), and lets the file list show a new file. Asks
// once more when the memo holds characters that the file cannot, and when
// the file changed since this run last opened or saved it. Every question
// is asked before the lock is taken; under the lock, a file that changed
// while the question was open has the lock let go and the question asked
// again. A lock that stays held fails the save.
void SaveMemoFile(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, MemoStamps& stamps,
                  Desk& desk = Desk::Real());

// The file list's second event: takes the file's path and, when saving is
// unlocked, opens it.
void ActivateFileEntry(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, MemoStamps& stamps);

}  // namespace mivona
