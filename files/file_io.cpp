#include "files/file_io.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/file_system.h"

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

ReadResult ReadRegularFile(const std::string& path) {
  std::string bytes;
  FileStamp stamp;
  const ReadStatus status = ReadRegularFileInPieces(
      path, [&](std::size_t size) { bytes.reserve(size); },
      [&](std::string_view piece) { bytes.append(piece); }, &stamp);
  if (status != ReadStatus::kOk) return {status, {}, {}};
  return {status, std::move(bytes), stamp};
}

// Saving ----------------------------------------------------------------

namespace {

// A save's temporary file beside its target "name" is ".name.mivona-XXXXXX":
// hidden, and a name no other program uses.
constexpr char kTemporaryMark[] = ".mivona-";
constexpr std::size_t kRandomPartLength = 6;
constexpr char kRandomCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::uint32_t Fnv1a(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  return hash;
}

}  // namespace

// The temporary names of path begin with this, and the random part follows.
// Where the whole name and the additions would pass the folder's limit on a
// name, its middle gives way to a hash of the whole name: the temporary name
// fits wherever the name fits, and long names that share their start and end
// still have temporary names of their own. No character is cut.
std::string TemporaryPrefixOf(const std::string& path) {
  const std::string base = BaseNameOf(path);
  const std::size_t added = 1 + std::strlen(kTemporaryMark) + kRandomPartLength;
  const std::size_t nameMax = LongestNameIn(FolderOf(path));
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(Fnv1a(base)));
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

bool IsTemporaryName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kRandomPartLength || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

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

}  // namespace mivona
