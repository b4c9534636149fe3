#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "files/file_io.h"
#include "files/file_system.h"

namespace mivona {

bool Fd::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(const Fd& fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd.get(), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t LongestNameIn(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

bool SystemRandom(unsigned char* bytes, std::size_t size) {
  return ::getrandom(bytes, size, 0) == static_cast<ssize_t>(size);
}

bool IsFolderSeparator(char c) { return c == '/'; }

namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace {

FileStamp StampOfStat(const struct stat& st) {
  return {true,
          static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOfStat(st);
}

ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece, FileStamp* stamp) {
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ReadStatus::kFailed;
  if (!S_ISREG(st.st_mode)) return ReadStatus::kNotRegular;
  if (stamp) *stamp = StampOfStat(st);
  onStart(static_cast<std::size_t>(st.st_size));
  return ReadToEnd(fd, onPiece) ? ReadStatus::kOk : ReadStatus::kFailed;
}

bool ReadToEnd(const Fd& fd, const std::function<void(std::string_view)>& onPiece) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    onPiece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

namespace {

bool IsSameFile(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Gives a file made with O_TMPFILE a name; false with errno EEXIST when the
// name is taken.
bool GiveName(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the privilege that linking an open file asks for: through /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The kernel's rule for links in a sticky, world-writable folder such as
// /tmp (protected_symlinks): there only the user's own links and those of
// the folder's owner are followed. Resolving links by hand must not get
// round it.
bool MayFollow(const struct stat& link, const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

// A symbolic link is saved through: the file it names is written and the
// link stays. A path that names no link comes back as it is.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!MayFollow(st, FolderOf(path))) return std::nullopt;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return std::nullopt;
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return std::nullopt;  // a loop of links
}

// Takes from the file system the room for the file's first size bytes, an
// old size of oldSize: fallocate, which fills any hole and takes what it
// grows by, or zeros written past the end where it has no fallocate.
bool Reserve(const Fd& fd, off_t oldSize, off_t size) {
  int result;
  while ((result = ::fallocate(fd.get(), 0, 0, size)) != 0 && errno == EINTR) {
  }
  if (result == 0 || size == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  if (size <= oldSize) return true;  // the blocks it has are written over
  const std::string zeros(64 * 1024, '\0');
  if (::lseek(fd.get(), oldSize, SEEK_SET) != oldSize) return false;
  for (off_t left = size - oldSize; left > 0; left -= static_cast<off_t>(zeros.size()))
    if (!WriteAll(fd, zeros.data(), std::min(zeros.size(), static_cast<std::size_t>(left)))) return false;
  return true;
}

// Whether this process may write a file of size bytes: a write past its
// file size limit (RLIMIT_FSIZE) fails part-way.
bool WithinFileSizeLimit(off_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// The file holds exactly bytes, flushed.
bool WriteWhole(const Fd& fd, const std::string& bytes) {
  return ::lseek(fd.get(), 0, SEEK_SET) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
         ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
}

// Rewrites the file that old describes: its links, owner, group, mode and
// attributes stay. Before its first byte changes the new text is known to
// fit: within the file size limit, with its room on the disk taken. A
// write that fails all the same puts the old text back before it reports
// the failure, so that the file is the old text or the new, never a mix.
bool WriteInPlace(const std::string& path, const struct stat& old, const std::string& bytes) {
  Fd file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || st.st_dev != old.st_dev || st.st_ino != old.st_ino)
    return false;
  const off_t size = static_cast<off_t>(bytes.size());
  if (!WithinFileSizeLimit(size)) return false;
  std::string before(static_cast<std::size_t>(st.st_size), '\0');
  if (!ReadFullyAt(file, 0, before.size(), before.data())) return false;
  if (!Reserve(file, st.st_size, size)) {
    if (::ftruncate(file.get(), st.st_size) == 0) ::fsync(file.get());
    return false;
  }
  if (WriteWhole(file, bytes)) return file.Close();
  WriteWhole(file, before);
  return false;
}

// Copies the extended attributes of the file at from, POSIX ACLs among
// them; false when one cannot be read or set.
bool CopyAttributes(const std::string& from, int to) {
  ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without them: nothing to copy
  if (size == 0) return true;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::llistxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
    if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
      return false;
  }
  return true;
}

}  // namespace

void RemoveLeftovers(const std::string& path) {
  const std::string prefix = TemporaryPrefixOf(path);
  DIR* folder = ::opendir(FolderOf(path).c_str());
  if (!folder) return;
  const int folderFd = ::dirfd(folder);
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name, prefix)) continue;
    Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::closedir(folder);
}

std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path, bool append) {
  const int flags = append ? O_APPEND : 0;
  const std::string folder = FolderOf(path);
  const std::string prefix = folder + "/" + TemporaryPrefixOf(path);
  constexpr int kAttempts = 100;  // names taken by chance
  // Made without a name and locked before it takes one, the file is never
  // seen unlocked by another save's cleanup.
  Fd unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC | flags, 0600));
  if (unnamed.valid()) {
    ::flock(unnamed.get(), LOCK_EX);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      TemporaryFile temp{prefix + RandomNamePart(), Fd()};
      if (GiveName(unnamed.get(), temp.path)) {
        temp.fd = std::move(unnamed);
        return temp;
      }
      if (errno != EEXIST) break;
    }
    unnamed.Close();
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return std::nullopt;
  }
  // Where the file system makes no unnamed file, a named one is made and
  // then locked: another save's cleanup may take it for a leftover before
  // the lock and remove it, and then another name is tried.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    TemporaryFile temp{prefix + RandomNamePart(), Fd()};
    temp.fd =
        Fd(::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags, 0600));
    if (!temp.fd.valid()) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    ::flock(temp.fd.get(), LOCK_EX);
    if (IsSameFile(temp.fd.get(), temp.path)) return temp;
  }
  return std::nullopt;
}

void FailWritesPastTheSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

void SyncFolderOf(const std::string& path) {
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
}

bool SaveFile(const std::string& requestedPath, const std::string& bytes) {
  const std::optional<std::string> followed = FollowLinks(requestedPath);
  if (!followed) return false;
  const std::string& path = *followed;
  struct stat old {};
  bool exists = false;
  if (::lstat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return false;
    // An existing file is saved only where this user may write it, as a
    // program that empties and writes it could. Asked without opening it
    // for writing, which a program watching the file takes for a change.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    exists = true;
  } else if (errno != ENOENT) {
    return false;
  }
  // A rename would part the other names of the file from the new text.
  if (exists && old.st_nlink > 1) return WriteInPlace(path, old, bytes);

  RemoveLeftovers(path);
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
  // A folder that takes no new file may still hold a file that can be written.
  if (!temp) return exists && WriteInPlace(path, old, bytes);
  Fd& fd = temp->fd;
  // Unlinked while still locked, so that no other save's cleanup meets it.
  auto discard = [&] { ::unlink(temp->path.c_str()); };

  if (exists) {
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) {
      discard();
      return false;
    }
    // The new file must have the old one's owner, group and attributes, or
    // the old one is written in place.
    if (((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
         ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) ||
        !CopyAttributes(path, fd.get())) {
      discard();
      return WriteInPlace(path, old, bytes);
    }
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
  // The lock is held until the file has its name, so that a save of the
  // same file running at the same time never takes it for a leftover.
  const bool saved = WriteAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd.get(), mode) == 0 &&
                     ::fsync(fd.get()) == 0 && ::rename(temp->path.c_str(), path.c_str()) == 0;
  if (!saved) {
    discard();
    return false;
  }
  fd.Close();
  SyncFolderOf(path);
  return true;
}

}  // namespace mivona
