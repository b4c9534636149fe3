#include "files/file_stamp.h"

#include "files/file_io.h"

namespace mivona {
namespace {

// The stamp of the file at path now, with its content's hash; that of no
// file, which matches no known one, where it cannot be read.
FileStamp StampAndContentOf(const std::string& path) {
  ContentHash hash;
  FileStamp read;
  if (ReadRegularFileInPieces(
          path, [](std::size_t) {}, [&](std::string_view piece) { hash.Feed(piece); }, &read) !=
      ReadStatus::kOk)
    return {};
  return WithContent(read, hash.value());
}

}  // namespace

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

FileStamp CurrentStampOf(const std::string& path) {
  const FileStamp stamp = StampOf(path);
  return TimeInWholeSeconds(stamp) ? StampAndContentOf(path) : stamp;
}

bool Unchanged(const FileStamp& known, const std::string& path) {
  const FileStamp now = StampOf(path);
  FileStamp bare = known;
  bare.contentHash = 0;
  if (!(bare == now)) return false;
  return !TimeInWholeSeconds(known) || StampAndContentOf(path) == known;
}

}  // namespace mivona
