#include "files/file_io.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/file_stamp.h"

namespace mivona {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.size();
  while (slash > 0 && !IsFolderSeparator(path[slash - 1])) --slash;
  if (slash == 0) return ".";
  // A root keeps its separator: "/", "C:\\".
  if (slash >= 2 && path[slash - 2] == ':') return path.substr(0, slash);
  return slash == 1 ? path.substr(0, 1) : path.substr(0, slash - 1);
}

std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.size();
  while (slash > 0 && !IsFolderSeparator(path[slash - 1])) --slash;
  return path.substr(slash);
}

// Reading ----------------------------------------------------------------

namespace {

// Reads an open file from where it stands to its end, handing on the
// pieces as they are read; false when a read failed part-way.
bool ReadToEnd(const FileHandle& file, const std::function<void(std::string_view)>& onPiece) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const long n = ReadSome(file, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    onPiece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace

ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece, FileInfo* stamp) {
  FileHandle file;
  switch (OpenForReading(path, Links::kFollowed, file)) {
    case Outcome::kDone:
      break;
    case Outcome::kMissing:
      return ReadStatus::kMissing;
    case Outcome::kNotRegular:
      return ReadStatus::kNotRegular;
    default:
      return ReadStatus::kFailed;
  }
  const std::optional<FileInfo> read = InfoOf(file);
  if (!read) return ReadStatus::kFailed;
  if (stamp) *stamp = *read;
  onStart(static_cast<std::size_t>(read->size));
  return ReadToEnd(file, onPiece) ? ReadStatus::kOk : ReadStatus::kFailed;
}

ReadResult ReadRegularFile(const std::string& path) {
  std::string bytes;
  FileInfo stamp;
  const ReadStatus status = ReadRegularFileInPieces(
      path, [&](std::size_t size) { bytes.reserve(size); },
      [&](std::string_view piece) { bytes.append(piece); }, &stamp);
  if (status != ReadStatus::kOk) return {status, {}, {}};
  return {status, std::move(bytes), stamp};
}

FileInfo StampOf(const std::string& path) { return LookAt(path, Links::kFollowed).value_or(FileInfo{}); }

// Temporary names --------------------------------------------------------

namespace {

// A save's temporary file beside its target "name" is ".name.mivona-XXXXXX":
// hidden, and a name no other program uses.
constexpr char kTemporaryMark[] = ".mivona-";
constexpr std::size_t kRandomPartLength = 6;
constexpr char kRandomCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;  // names taken by chance

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The temporary names of path begin with this, and the random part follows.
// Where the whole name and the additions would pass the folder's limit on a
// name, its middle gives way to a hash of the whole name: the temporary name
// fits wherever the name fits, and long names that share their start and end
// still have temporary names of their own. No character is cut.
std::string TemporaryPrefixOf(const std::string& path) {
  const std::string base = BaseNameOf(path);
  const std::size_t added = 1 + std::strlen(kTemporaryMark) + kRandomPartLength;
  const std::size_t nameMax = LongestNameIn(FolderOf(path));
  ContentHash whole;
  whole.Feed(base);
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(whole.value() & 0xFFFFFFFFu));
  const std::size_t hashLength = std::strlen(hash);
  if (base.size() + added <= nameMax || nameMax < added + hashLength) return "." + base + kTemporaryMark;

  const std::size_t room = nameMax - added - hashLength;
  std::size_t tailStart = base.size() - room / 2;
  while (tailStart < base.size() && IsUtf8Continuation(base[tailStart])) ++tailStart;
  std::size_t headEnd = room - (base.size() - tailStart);
  while (headEnd > 0 && IsUtf8Continuation(base[headEnd])) --headEnd;
  // Appended piece by piece: GCC 12 at -O3 warns of an overlap (a false
  // -Wrestrict) in the chain of operator+ it makes of the same expression.
  std::string prefix = ".";
  prefix.append(base, 0, headEnd).append(hash).append(base, tailStart).append(kTemporaryMark);
  return prefix;
}

// Whether a name in path's folder is one of its temporary names, given
// TemporaryPrefixOf(path).
bool IsTemporaryName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kRandomPartLength || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

}  // namespace

std::string RandomNamePart() {
  unsigned char random[kRandomPartLength];
  if (!SystemRandom(random, sizeof random)) {
    // No random source: the time and a count, which the retries on a taken
    // name make do with.
    static std::uint64_t counter = 0;
    std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        (++counter * 0x9E3779B97F4A7C15ull);
    for (unsigned char& byte : random) {
      byte = static_cast<unsigned char>(mixed);
      mixed = mixed >> 8 | mixed << 56;
    }
  }
  std::string part;
  for (const unsigned char byte : random) part += kRandomCharacters[byte % (sizeof kRandomCharacters - 1)];
  return part;
}

std::string OwnNameBeside(const std::string& path, const std::string& tail) {
  return FolderOf(path) + "/" + TemporaryPrefixOf(path) + tail;
}

std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    TemporaryFile temp{OwnNameBeside(path, RandomNamePart()), FileHandle()};
    switch (CreateLockedFile(temp.path, temp.file)) {
      case Outcome::kDone:
        return temp;
      case Outcome::kExists:
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void RemoveLeftovers(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TemporaryPrefixOf(path);
  for (const std::string& name : NamesInFolder(folder))
    if (IsTemporaryName(name, prefix)) RemoveIfUnheld(folder + "/" + name);
}

// Saving -----------------------------------------------------------------

namespace {

// The file holds exactly bytes, flushed.
bool WriteWhole(const FileHandle& file, const std::string& bytes) {
  return WriteAllAt(file, 0, bytes.data(), bytes.size()) && SetLength(file, bytes.size()) && Flush(file);
}

// Rewrites the file that target names: its links, owner, group, mode and
// attributes stay. Before its first byte changes the new text is known to
// fit: within the file size limit, with its room on the disk taken. A
// write that fails all the same puts the old text back before it reports
// the failure, so that the file is the old text or the new, never a mix.
bool WriteInPlace(const SaveTarget& target, const std::string& bytes) {
  FileHandle file;
  if (!target.existing || OpenForRewriting(target.path, file) != Outcome::kDone) return false;
  const std::optional<FileInfo> now = InfoOf(file);
  if (!now || now->device != target.existing->device || now->inode != target.existing->inode) return false;
  if (!FitsFileSizeLimit(bytes.size())) return false;
  std::string before(static_cast<std::size_t>(now->size), '\0');
  if (!ReadFullyAt(file, 0, before.size(), before.data())) return false;
  if (!TakeRoom(file, now->size, bytes.size())) {
    if (SetLength(file, now->size)) Flush(file);
    return false;
  }
  if (WriteWhole(file, bytes)) return file.Close();
  WriteWhole(file, before);
  return false;
}

// A temporary file that is not to be: closed and removed.
void Discard(TemporaryFile& temp) {
  temp.file.Close();
  RemoveFile(temp.path);
}

}  // namespace

bool SaveFile(const std::string& path, const std::string& bytes) {
  const std::optional<SaveTarget> target = FindSaveTarget(path);
  if (!target) return false;
  const bool exists = target->existing.has_value();
  // A replacement would part the other names of the file from the new text.
  if (target->inPlaceOnly) return WriteInPlace(*target, bytes);

  RemoveLeftovers(target->path);
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(target->path);
  // A folder that takes no new file may still hold a file that can be written.
  if (!temp) return exists && WriteInPlace(*target, bytes);
  // The new file must have the old one's owner, group and attributes, or
  // the old one is written in place.
  if (exists && !TakeOwnership(*target, temp->file)) {
    Discard(*temp);
    return WriteInPlace(*target, bytes);
  }
  // The lock is held until the file has its name, so that a save of the
  // same file running at the same time never takes it for a leftover.
  if (!WriteAll(temp->file, bytes.data(), bytes.size()) || !SetFinalAccess(*target, temp->file) ||
      !Flush(temp->file) || !ReplaceWithTemporary(*temp, *target)) {
    Discard(*temp);
    return false;
  }
  SyncFolderOf(target->path);
  return true;
}

}  // namespace mivona
