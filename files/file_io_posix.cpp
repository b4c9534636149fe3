#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "files/system_posix.h"

namespace mivona {
namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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

std::optional<SaveTarget> FindSaveTarget(const std::string& requested) {
  std::optional<std::string> followed = FollowLinks(requested);
  if (!followed) return std::nullopt;
  SaveTarget target;
  target.path = std::move(*followed);
  struct stat old {};
  if (::lstat(target.path.c_str(), &old) != 0) {
    if (errno != ENOENT) return std::nullopt;
    target.access = NewFileMode();
    return target;
  }
  if (!S_ISREG(old.st_mode)) return std::nullopt;
  // An existing file is saved only where this user may write it, as a
  // program that empties and writes it could. Asked without opening it
  // for writing, which a program watching the file takes for a change.
  if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return std::nullopt;
  target.existing = InfoOfStat(old);
  target.inPlaceOnly = old.st_nlink > 1;
  target.owner = old.st_uid;
  target.group = old.st_gid;
  target.access = old.st_mode & 07777;
  return target;
}

bool TakeOwnership(const SaveTarget& target, const FileHandle& temp) {
  struct stat made {};
  if (::fstat(DescriptorOf(temp), &made) != 0) return false;
  if ((made.st_uid != target.owner || made.st_gid != target.group) &&
      ::fchown(DescriptorOf(temp), target.owner, target.group) != 0)
    return false;
  return CopyAttributes(target.path, DescriptorOf(temp));
}

// Set once the bytes are written: a write by a user other than root takes
// the set-user-ID and set-group-ID bits off.
bool SetFinalAccess(const SaveTarget& target, const FileHandle& temp) {
  return ::fchmod(DescriptorOf(temp), target.access) == 0;
}

// Renamed while it is still locked, so that a save of the same file
// running at the same time never takes it for a leftover.
bool ReplaceWithTemporary(TemporaryFile& temp, const SaveTarget& target) {
  if (::rename(temp.path.c_str(), target.path.c_str()) != 0) return false;
  temp.file.Close();
  return true;
}

bool FitsFileSizeLimit(std::uint64_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(size) <= limit.rlim_cur;
}

bool TakeRoom(const FileHandle& file, std::uint64_t oldSize, std::uint64_t size) {
  int result;
  while ((result = ::fallocate(DescriptorOf(file), 0, 0, static_cast<off_t>(size))) != 0 && errno == EINTR) {
  }
  if (result == 0 || size == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  if (size <= oldSize) return true;  // the blocks it has are written over
  const std::string zeros(64 * 1024, '\0');
  for (std::uint64_t at = oldSize; at < size; at += zeros.size())
    if (!WriteAllAt(file, at, zeros.data(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - at))))
      return false;
  return true;
}

}  // namespace mivona
