#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace mivona {

// A memo file under the folder that is searched.
struct MemoTreeFile {
  std::u16string folder;    // the folder that holds it, as the folder list writes paths
  std::u16string name;      // its name
  std::u16string relative;  // its path from the folder searched
  std::string native;       // its path as the file functions take it
  FileInfo stamp;           // of the file itself, for a link of the file it names
};

// The "*.txt" files (without regard to case) of folder and of its
// subfolders, at any depth, on folder's own file system: a folder where
// another is mounted (a drive's root holds /proc, other disks, shares) is
// not entered. As in the file list, hidden entries are left out and a link
// to a file counts as that file; a link to a folder is not followed, so no
// folder is walked twice. stop is asked between folders: when it says true
// the walk ends and complete is false. At most mostFiles are listed: where
// there are more, the walk ends with those and cut is set.
std::vector<MemoTreeFile> MemoFilesUnder(const std::u16string& folder, const std::function<bool()>& stop,
                                         bool& complete, std::size_t mostFiles, bool& cut);

// A stamp's modification time in the local time of this machine's zone.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime LocalTimeOf(const FileInfo& stamp);

}  // namespace mivona
