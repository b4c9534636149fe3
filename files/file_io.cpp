#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "files/posix_fd.h"

namespace mivona {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece) {
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ReadStatus::kFailed;
  if (!S_ISREG(st.st_mode)) return ReadStatus::kNotRegular;
  onStart(static_cast<std::size_t>(st.st_size));
  return ReadToEnd(fd.get(), onPiece) ? ReadStatus::kOk : ReadStatus::kFailed;
}

bool ReadToEnd(int fd, const std::function<void(std::string_view)>& onPiece) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    onPiece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

ReadResult ReadRegularFile(const std::string& path) {
  std::string bytes;
  const ReadStatus status = ReadRegularFileInPieces(
      path, [&](std::size_t size) { bytes.reserve(size); },
      [&](std::string_view piece) { bytes.append(piece); });
  if (status != ReadStatus::kOk) return {status, {}};
  return {status, std::move(bytes)};
}

// Saving ----------------------------------------------------------------

namespace {

// A save's temporary file beside its target "name" is ".name.mivona-XXXXXX":
// hidden, and a name no other program uses.
constexpr char kTemporaryMark[] = ".mivona-";
constexpr std::size_t kRandomPartLength = 6;  // mkstemp's XXXXXX

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryNameOf(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + kTemporaryMark;
  if (entry.size() != prefix.size() + kRandomPartLength || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// A symbolic link is saved through: the file it names is written and the
// link stays. A path that names no link comes back as it is.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return std::nullopt;
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return std::nullopt;  // a loop of links
}

// Rewrites the file itself: its links, owner, group and mode stay. Used
// where a replacement could not keep them.
bool WriteInPlace(const std::string& path, const std::string& bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) &&
                       ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
  return fd.Close() && written;
}

}  // namespace

void RemoveLeftovers(const std::string& path) {
  const std::string base = BaseNameOf(path);
  DIR* folder = ::opendir(FolderOf(path).c_str());
  if (!folder) return;
  const int folderFd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryNameOf(name, base)) continue;
    Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::closedir(folder);
}

std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path, int flags) {
  TemporaryFile temp{FolderOf(path) + "/." + BaseNameOf(path) + kTemporaryMark + "XXXXXX", Fd()};
  temp.fd = Fd(::mkostemp(temp.path.data(), O_CLOEXEC | flags));
  if (!temp.fd.valid()) return std::nullopt;
  ::flock(temp.fd.get(), LOCK_EX);
  return temp;
}

void SyncFolderOf(const std::string& path) {
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
}

bool SaveFile(const std::string& requestedPath, const std::string& bytes) {
  const std::optional<std::string> followed = FollowLinks(requestedPath);
  if (!followed) return false;
  const std::string& path = *followed;
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;
  // A rename would part the other names of the file from the new text.
  if (exists && old.st_nlink > 1) return WriteInPlace(path, bytes);

  RemoveLeftovers(path);
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
  // A folder that takes no new file may still hold a file that can be written.
  if (!temp) return exists && WriteInPlace(path, bytes);
  Fd& fd = temp->fd;
  auto discard = [&] { ::unlink(temp->path.c_str()); };

  if (exists) {
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) {
      discard();
      return false;
    }
    // The new file must have the old one's owner and group, or be written in place.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      discard();
      return WriteInPlace(path, bytes);
    }
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
  const bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fchmod(fd.get(), mode) == 0 &&
                       ::fsync(fd.get()) == 0;
  if (!fd.Close() || !written || ::rename(temp->path.c_str(), path.c_str()) != 0) {
    discard();
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace mivona
