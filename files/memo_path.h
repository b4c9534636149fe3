#pragma once

#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"

namespace mivona {

// The system's separator of folders in a path as the user sees it: "\\" on
// Windows, "/" on Linux (native_names_windows.cpp, native_names_posix.cpp).
extern const char16_t kPathSeparator;

// Joins a folder and a file name with the separator, unless the folder is a
// root that already ends with it (C:\ or /).
std::u16string JoinFolderAndFile(const std::u16string& folder, const std::u16string& file,
                                 char16_t separator = kPathSeparator);

// The folder that holds folder, in its own form; empty for a root ("/",
// "C:\", "\\server\share\"), the only folders whose paths end with the
// separator, and for a share written without it. A root keeps its
// separator: "/" holds "/home", "C:\" holds "C:\Users".
std::u16string ParentFolder(const std::u16string& folder, char16_t separator = kPathSeparator);

// The root that folder lies on: the last of its parents.
std::u16string RootOfFolder(const std::u16string& folder, char16_t separator = kPathSeparator);

// The listed drive whose root holds folder, the deepest one where a volume
// is mounted inside another; empty when none does.
std::u16string DriveOfFolder(const std::u16string& folder, const std::vector<std::u16string>& drives,
                             char16_t separator = kPathSeparator);

// The folder that the folder list shows when the drive list picks drive: on
// the drive the program started on, the folder it started in (the program
// never changes its current folder); on any other drive, its root.
std::u16string FolderOfDrive(const std::u16string& drive, const std::u16string& startFolder,
                             const std::vector<std::u16string>& drives, char16_t separator = kPathSeparator);

// The file list's Click: the path field and memoPath name the selected file.
void ComposeSelectedPath(MemoPad& pad, FileBrowser& browser);

// The folder list's Change: the file list reads the new folder and the path
// field names the folder.
void FolderChanged(MemoPad& pad, FileBrowser& browser);

// The drive list's Change: shows the new drive, asking to retry while it
// cannot be listed; on Cancel the drive list goes back to the shown folder's drive.
void DriveChanged(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser);

}  // namespace mivona
