#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace mivona {

// A file's stamp tells a change by the file's identity, size and
// modification time (FileInfo, as StampOf gives it). A file server may keep
// times in whole seconds and show one inode number for every file of a name
// (SFTP does both): there two writes of the same size within a second look
// alike. A stamp whose time has no fraction of a second therefore carries
// the hash of the content too, and the content is compared.

// The hash of bytes, taken piece by piece as they are read or written:
// FNV-1a, 64 bits. It names the journals too (files/recovery_journal.cpp),
// so it never changes.
class ContentHash {
 public:
  void Feed(std::string_view piece);
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// The whole seconds of its modification time (rounded down, before 1970 too).
std::int64_t ModifiedSeconds(const FileInfo& stamp);

// Whether two stamps are of one file in one state.
bool SameState(const FileInfo& a, const FileInfo& b);

// Whether stamp's time has no fraction of a second: then it carries the
// content's hash, and only then is the content worth hashing.
bool TimeInWholeSeconds(const FileInfo& stamp);

// stamp, with the hash of content where its time is in whole seconds.
FileInfo WithContent(FileInfo stamp, std::uint64_t contentHash);
// The same for content read whole: hashed only where it is needed.
FileInfo WithContentOf(FileInfo stamp, std::string_view content);

// The stamp of the file at path now, with its content's hash where its
// time is in whole seconds; that of no file where there is none.
FileInfo CurrentStampOf(const std::string& path);

// Whether the file at path is still the one known describes.
bool Unchanged(const FileInfo& known, const std::string& path);

}  // namespace mivona
