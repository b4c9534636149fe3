#pragma once

#include <cstddef>
#include <string>

// Between the rules of file_io.cpp and each system's half of it
// (file_io_posix.cpp, file_io_windows.cpp): paths are std::string in both,
// the system's bytes on Linux and UTF-8 on Windows, which takes UTF-16.

namespace mivona {

// The system's half.

// The longest name, in bytes, that the folder takes.
std::size_t LongestNameIn(const std::string& folder);
// Fills bytes from the system's random source; false where it has none.
bool SystemRandom(unsigned char* bytes, std::size_t size);
// "/" everywhere; "\" too on Windows.
bool IsFolderSeparator(char c);

// The rules the system's half asks back.

// The folder path names ("." for a bare name), and its last name.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
// The start of every temporary name of path in its folder.
std::string TemporaryPrefixOf(const std::string& path);
// Whether a name in path's folder is one of its temporary names, given
// TemporaryPrefixOf(path).
bool IsTemporaryName(const std::string& entry, const std::string& prefix);

}  // namespace mivona
