#include "files/file_stamp.h"

#include "files/file_io.h"

namespace mivona {
bool TimeInWholeSeconds(const FileStamp& stamp) { return stamp.exists && stamp.modifiedNanoseconds == 0; }

void ContentHash::Feed(std::string_view piece) {
  for (const char byte : piece) hash_ = (hash_ ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
}

FileStamp WithContent(FileStamp stamp, std::uint64_t contentHash) {
  if (TimeInWholeSeconds(stamp)) stamp.contentHash = contentHash;
  return stamp;
}

FileStamp WithContentOf(FileStamp stamp, std::string_view content) {
  if (!TimeInWholeSeconds(stamp)) return stamp;
  ContentHash hash;
  hash.Feed(content);
  return WithContent(stamp, hash.value());
}

FileStamp StampWithContent(const std::string& path) {
  FileStamp stamp = StampOf(path);
  if (!TimeInWholeSeconds(stamp)) return stamp;
  ContentHash hash;
  FileStamp read;
  if (ReadRegularFileInPieces(
          path, [](std::size_t) {}, [&](std::string_view piece) { hash.Feed(piece); }, &read) !=
      ReadStatus::kOk)
    return StampOf(path);
  return WithContent(read, hash.value());
}

bool Unchanged(const FileStamp& known, const std::string& path) {
  const FileStamp now = StampOf(path);
  FileStamp bare = known;
  bare.contentHash = 0;
  if (!(bare == now)) return false;
  return !TimeInWholeSeconds(known) || StampWithContent(path) == known;
}

}  // namespace mivona
