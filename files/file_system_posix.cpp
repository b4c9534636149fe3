#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "files/system_posix.h"

namespace mivona {

FileInfo InfoOfStat(const struct stat& st) {
  FileInfo file;
  file.exists = true;
  file.regular = S_ISREG(st.st_mode);
  file.device = static_cast<std::uint64_t>(st.st_dev);
  file.inode = static_cast<std::uint64_t>(st.st_ino);
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.links = static_cast<std::uint64_t>(st.st_nlink);
  file.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  file.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  // Owned by the effective user, and mode 0600: no one else may read or
  // write it, nor could have.
  file.usersOwnPrivate = st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600;
  return file;
}

namespace {

Outcome OutcomeOf(int error) {
  switch (error) {
    case EEXIST:
      return Outcome::kExists;
    case ENOENT:
      return Outcome::kMissing;
    case ELOOP:
      return Outcome::kLink;
    case EACCES:
      return Outcome::kDenied;
    case EPERM:  // Linux's answer for a file system without hard links
    case ENOSYS:
    case EINVAL:
    case EOPNOTSUPP:
      return Outcome::kUnsupported;
    default:
      return Outcome::kFailed;
  }
}

// A rename's or a removal's EPERM is a sticky folder's refusal.
Outcome OutcomeOfChange(int error) { return error == EPERM ? Outcome::kDenied : OutcomeOf(error); }

Outcome Opened(FileHandle& file, int result) {
  file = FileHandle(result);
  return file.valid() ? Outcome::kDone : OutcomeOf(errno);
}

// file opened by open(2) with result, kept only when it is a regular file.
Outcome OpenedRegular(FileHandle& file, int result) {
  if (const Outcome opened = Opened(file, result); opened != Outcome::kDone) return opened;
  struct stat st {};
  if (::fstat(DescriptorOf(file), &st) == 0 && S_ISREG(st.st_mode)) return Outcome::kDone;
  file.Close();
  return Outcome::kNotRegular;
}

}  // namespace

bool FileHandle::Close() {
  const int fd = static_cast<int>(native_);
  native_ = kNone;
  return fd < 0 || ::close(fd) == 0;
}

bool IsFolderSeparator(char c) { return c == '/'; }

std::size_t LongestNameIn(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

bool SystemRandom(unsigned char* bytes, std::size_t size) {
  return ::getrandom(bytes, size, 0) == static_cast<ssize_t>(size);
}

std::optional<FileInfo> LookAt(const std::string& path, Links links) {
  struct stat st {};
  const int looked = links == Links::kFollowed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (looked == 0) return InfoOfStat(st);
  if (errno == ENOENT) return FileInfo{};
  return std::nullopt;
}

std::optional<FileInfo> InfoOf(const FileHandle& file) {
  struct stat st {};
  if (::fstat(DescriptorOf(file), &st) != 0) return std::nullopt;
  return InfoOfStat(st);
}

Outcome OpenForReading(const std::string& path, Links links, FileHandle& file) {
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::kFollowed ? 0 : O_NOFOLLOW);
  return OpenedRegular(file, ::open(path.c_str(), flags));
}

Outcome OpenForRewriting(const std::string& path, FileHandle& file) {
  return OpenedRegular(file, ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

Outcome OpenOwnFile(const std::string& path, bool create, FileHandle& file) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  return Opened(file,
                create ? ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600) : ::open(path.c_str(), flags));
}

Outcome CreateNewFile(const std::string& path, FileHandle& file) {
  return Opened(file, ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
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

}  // namespace

Outcome CreateLockedFile(const std::string& path, FileHandle& file) {
  // Made without a name and locked before it takes one, the file is never
  // seen unlocked by another save's clean-up.
  FileHandle unnamed(::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (unnamed.valid()) {
    LockExclusively(unnamed);
    if (GiveName(DescriptorOf(unnamed), path)) {
      file = std::move(unnamed);
      return Outcome::kDone;
    }
    if (errno == EEXIST) return Outcome::kExists;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return OutcomeOf(errno);
  }
  // Where the file system makes no unnamed file, a named one is made and
  // then locked: another save's clean-up may take it for a leftover before
  // the lock and remove it, and then another name is tried.
  if (const Outcome made =
          Opened(file, ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      made != Outcome::kDone)
    return made;
  if (LockExclusively(file) == LockOutcome::kLocked && IsSameFile(DescriptorOf(file), path))
    return Outcome::kDone;
  file.Close();
  return Outcome::kExists;
}

long ReadSome(const FileHandle& file, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(DescriptorOf(file), into, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool ReadFullyAt(const FileHandle& file, std::uint64_t at, std::size_t n, char* into) {
  while (n > 0) {
    const ssize_t got = ::pread(DescriptorOf(file), into, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    at += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(const FileHandle& file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(DescriptorOf(file), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllAt(const FileHandle& file, std::uint64_t at, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(DescriptorOf(file), data, size, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    at += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendAll(const FileHandle& file, const char* data, std::size_t size) {
  return ::lseek(DescriptorOf(file), 0, SEEK_END) >= 0 && WriteAll(file, data, size);
}

bool SetLength(const FileHandle& file, std::uint64_t size) {
  return ::ftruncate(DescriptorOf(file), static_cast<off_t>(size)) == 0;
}

bool Flush(const FileHandle& file) { return ::fsync(DescriptorOf(file)) == 0; }

bool FlushData(const FileHandle& file) { return ::fdatasync(DescriptorOf(file)) == 0; }

bool SetReaders(const FileHandle& file, Readers readers) {
  return ::fchmod(DescriptorOf(file), readers == Readers::kEveryone ? 0644 : 0600) == 0;
}

Outcome MakeHardLink(const std::string& existing, const std::string& name) {
  return ::link(existing.c_str(), name.c_str()) == 0 ? Outcome::kDone : OutcomeOf(errno);
}

Outcome RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Outcome::kDone;
  if (errno != EINVAL && errno != ENOSYS) return OutcomeOfChange(errno);
  // A file system without it (NFS, sshfs): a new link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return OutcomeOf(errno);
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return OutcomeOfChange(error);
  }
  return Outcome::kDone;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void SyncFolderOf(const std::string& path) {
  FileHandle folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(DescriptorOf(folder));
}

// The open file keeps its lock as it takes the name.
bool MoveOverOpenFile(TemporaryFile& temp, const std::string& to, FileHandle& replaced) {
  if (::rename(temp.path.c_str(), to.c_str()) != 0) return false;
  replaced.Close();
  return true;
}

void RemoveIfUnheld(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || ::fstat(DescriptorOf(file), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid())
    return;
  if (LockExclusively(file) == LockOutcome::kLocked) ::unlink(path.c_str());
}

LockOutcome LockExclusively(const FileHandle& file) {
  if (::flock(DescriptorOf(file), LOCK_EX | LOCK_NB) == 0) return LockOutcome::kLocked;
  return errno == EWOULDBLOCK ? LockOutcome::kHeld : LockOutcome::kFailed;
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::string UserStateFolder() {
  // A relative $XDG_STATE_HOME is to be ignored, as the XDG base directory
  // rules say; so is a relative $HOME.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/mivona";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = ::getpwuid(::geteuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.local/state/mivona";
}

bool MakeUsersOwnFolder(const std::string& folder) {
  // Each folder made new is the user's alone, as the XDG rules ask of the
  // state folder; those that are there are left as they are.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
  // Looked at through what was opened, so that nothing can be put in its
  // place between the look and the change.
  const FileHandle opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!opened.valid() || ::fstat(DescriptorOf(opened), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid())
    return false;
  return (st.st_mode & 07777) == 0700 || ::fchmod(DescriptorOf(opened), 0700) == 0;
}

std::string FullFolderPath(const std::string& folder) {
  const std::unique_ptr<char, void (*)(void*)> full(::realpath(folder.c_str(), nullptr), std::free);
  return full ? std::string(full.get()) : std::string();
}

std::string UserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user ? std::string(user->pw_name) : std::to_string(::geteuid());
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

namespace {

// A file of /proc, whole; empty where it cannot be read.
std::string ReadProcFile(const std::string& path) {
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  char buffer[1024];
  long n;
  while (file.valid() && (n = ReadSome(file, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

// "linux/", the boot's id and field 22 of /proc/PID/stat, the clock ticks
// from the boot to the process's start. The fields are counted after the name,
// which is in parentheses and may hold spaces and parentheses itself.
std::string ProcessStartOf(long pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return {};
  for (int field = 2; field < 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return {};
  }
  const std::size_t end = stat.find(' ', at + 1);
  const std::string ticks = stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  std::string boot = ReadProcFile("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
  if (ticks.empty() || ticks.find_first_not_of("0123456789") != std::string::npos) return {};
  return "linux/" + boot + "/" + ticks;
}

void FailWritesPastTheSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

std::string MachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace mivona
