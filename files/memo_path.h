#pragma once

#include <string>

#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"

namespace mivona {

#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// Joins a folder and a file name with the separator, unless the folder is a
// root that already ends with it (C:\ or /).
std::u16string JoinFolderAndFile(const std::u16string& folder, const std::u16string& file,
                                 char16_t separator = kPathSeparator);

// The file list's Click: the path field and memoPath name the selected file.
void ComposeSelectedPath(MemoPad& pad, FileBrowser& browser);

// The folder list's Change: the file list reads the new folder and the path
// field names the folder.
void FolderChanged(MemoPad& pad, FileBrowser& browser);

// The drive list's Change: shows the new drive, asking to retry while it
// cannot be listed; on Cancel the drive list goes back to the shown folder's drive.
void DriveChanged(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser);

}  // namespace mivona
