#pragma once

#include <string>

#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"
#include "files/lock_file.h"

namespace mivona {

// A memo file's bytes as memo text: every line, the last one too, ends in CR LF.
std::u16string MemoFromFileBytes(const std::string& bytes);
// The memo text as file bytes: the memo and one CR LF, in code page 932.
std::string MemoToFileBytes(const std::u16string& memo);

// btnOpen: after asking, replaces the memo with the file memoPath names. The
// memo changes only when the whole file was read; true then.
bool OpenMemoFile(MemoPad& pad, Dialogs& dialogs);

// btnSave: after asking, writes the memo to memoPath, whole or not at all,
// under the file's save lock, and lets the file list show a new file. Asks
// once more when the memo holds characters that the file cannot, and when
// the file changed since this run last opened or saved it. Every question
// is asked before the lock is taken; under the lock, a file that changed
// while the question was open has the lock let go and the question asked
// again. A lock that stays held fails the save.
void SaveMemoFile(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, Desk& desk = Desk::Real());

// The file list's second event: takes the file's path and, when saving is
// unlocked, opens it.
void ActivateFileEntry(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser);

}  // namespace mivona
