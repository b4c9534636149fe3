#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/memo_pad.h"

namespace mivona {

// A file's stamp (files/file_io.h) tells a change by the file's identity,
// size and modification time. A file server may keep times in whole seconds
// and show one inode number for every file of a name (SFTP does both): there
// two writes of the same size within a second look alike. A stamp whose time
// has no fraction of a second therefore carries the hash of the content too,
// and the content is compared.

// The hash of a file's content, taken as it is read or written, piece by piece.
class ContentHash {
 public:
  void Feed(std::string_view piece);
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;  // FNV-1a, 64 bits
};

// Whether stamp's time has no fraction of a second: then it carries the
// content's hash, and only then is the content worth hashing.
bool TimeInWholeSeconds(const FileStamp& stamp);

// stamp, with the hash of content where its time is in whole seconds.
FileStamp WithContent(FileStamp stamp, std::uint64_t contentHash);
// The same for content read whole: hashed only where it is needed.
FileStamp WithContentOf(FileStamp stamp, std::string_view content);

// The stamp of the file at path now, with its content's hash where its
// time is in whole seconds; that of no file where there is none.
FileStamp CurrentStampOf(const std::string& path);

// Whether the file at path is still the one known describes.
bool Unchanged(const FileStamp& known, const std::string& path);

}  // namespace mivona
