#pragma once

#include <sys/stat.h>

#include "files/file_system.h"

// What the Linux files of the files layer share.

namespace mivona {

inline int DescriptorOf(const FileHandle& file) { return static_cast<int>(file.native()); }

// What stat tells of a file: every FileInfo on Linux is made here.
FileInfo InfoOfStat(const struct stat& st);

}  // namespace mivona
