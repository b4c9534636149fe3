/*
 * Tells whether a file has changed since a stamp was taken. The system's facts (identity, size,
 * modification time) are compared first, and only where the time has no fraction of a second is
 * the content also streamed through a 64-bit FNV-1a hash and compared. CurrentStampOf and
 * Unchanged both look with StampOf first, so a file is read only when its time is in whole
 * seconds.
 */
#include "files/file_stamp.h"

#include "files/file_io.h"

namespace mivona {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// The stamp of the file at path now, with its content's hash; that of no
// file, which matches no known one, where it cannot be read.
FileInfo StampAndContentOf(const std::string& path) {
  ContentHash hash;
  FileInfo read;
  if (ReadRegularFileInPieces(
          path, [](std::size_t) {}, [&](std::string_view piece) { hash.Feed(piece); }, &read) !=
      ReadStatus::kOk)
    return {};
  return WithContent(read, hash.value());
}

}  // namespace

void ContentHash::Feed(std::string_view piece) {
  for (const char byte : piece) hash_ = (hash_ ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
}

std::int64_t ModifiedSeconds(const FileInfo& stamp) {
  const std::int64_t seconds = stamp.modifiedNs / kNanosecondsPerSecond;
  // Division truncates toward zero, so a negative remainder steps down once: -1500000000 ns gives
  // -1, then -2.
  return stamp.modifiedNs % kNanosecondsPerSecond < 0 ? seconds - 1 : seconds;
}

bool SameState(const FileInfo& a, const FileInfo& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedNs == b.modifiedNs && a.contentHash == b.contentHash;
}

bool TimeInWholeSeconds(const FileInfo& stamp) {
  return stamp.exists && stamp.modifiedNs % kNanosecondsPerSecond == 0;
}

FileInfo WithContent(FileInfo stamp, std::uint64_t contentHash) {
  // A time with a fraction leaves contentHash as it was.
  if (TimeInWholeSeconds(stamp)) stamp.contentHash = contentHash;
  return stamp;
}

FileInfo WithContentOf(FileInfo stamp, std::string_view content) {
  if (!TimeInWholeSeconds(stamp)) return stamp;
  ContentHash hash;
  hash.Feed(content);
  return WithContent(stamp, hash.value());
}

FileInfo CurrentStampOf(const std::string& path) {
  const FileInfo stamp = StampOf(path);
  return TimeInWholeSeconds(stamp) ? StampAndContentOf(path) : stamp;
}

bool Unchanged(const FileInfo& known, const std::string& path) {
  FileInfo bare = known;
  // Cleared so that the first comparison weighs only what the system tells, not the hash.
  bare.contentHash = 0;
  if (!SameState(bare, StampOf(path))) return false;
  // known exists here, so a failed read, which gives an empty stamp with exists false, never
  // matches it.
  return !TimeInWholeSeconds(known) || SameState(StampAndContentOf(path), known);
}

}  // namespace mivona
