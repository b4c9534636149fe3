#include "files/save_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

#include "files/file_io.h"

namespace mivona {
namespace {

// Attempts in a row that found the lock file gone or moved under them
// before one counts as a wait.
constexpr int kQuickAttempts = 20;
constexpr std::chrono::milliseconds kPoll{100};
constexpr std::size_t kLongestOwnerText = 1024;

std::chrono::system_clock::time_point ModifiedAt(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Whether two names show one lock file: by what the file holds, not by its
// inode number, which a file server's client may give each name of one
// file apart (sshfs does; SFTP sends none).
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The owner a lock file names, read through the name path; none when no
// regular file opens under it. st is the file read.
std::optional<std::string> ReadOwner(const std::string& path, struct stat& st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  char buffer[kLongestOwnerText];
  const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whether path still names the lock file seen, with the owner read then.
bool StillTheLock(const std::string& path, const struct stat& seen, const std::string& owner) {
  struct stat now {};
  const std::optional<std::string> text = ReadOwner(path, now);
  return text && *text == owner && SameFile(now, seen);
}

// The value of the line "key value" in a lock file's text.
std::string Field(const std::string& text, const std::string& key) {
  const std::string start = key + " ";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, start.size(), start) == 0)
      return text.substr(at + start.size(), end - at - start.size());
    at = end + 1;
  }
  return {};
}

// Renames without replacing: a lock file that another copy made in the
// meantime is never written over.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without it: a new link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::chrono::system_clock::time_point LockSurroundings::Now() { return std::chrono::system_clock::now(); }

void LockSurroundings::Sleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::string LockSurroundings::HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

LockSurroundings& LockSurroundings::Real() {
  static LockSurroundings real;
  return real;
}

std::string SaveLock::LockPathOf(const std::string& path) { return OwnNameBeside(path, "lock"); }

SaveLock::SaveLock(std::string path, LockSurroundings& surroundings)
    : path_(std::move(path)), lockPath_(LockPathOf(path_)), surroundings_(surroundings) {}

std::string SaveLock::OwnerText() {
  const passwd* user = ::getpwuid(::geteuid());
  const std::time_t now = std::chrono::system_clock::to_time_t(surroundings_.Now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return "user " + (user ? std::string(user->pw_name) : std::to_string(::geteuid())) + "\nhost " +
         surroundings_.HostName() + "\npid " + std::to_string(::getpid()) + "\ntime " + time + "\n";
}

bool SaveLock::IsStale(const struct stat& st, const std::string& owner) {
  if (surroundings_.Now() - ModifiedAt(st) > kStaleAfter) return true;
  // A process id means something only on the host that wrote it.
  if (Field(owner, "host") != surroundings_.HostName()) return false;
  const std::string pid = Field(owner, "pid");
  char* end = nullptr;
  const long number = std::strtol(pid.c_str(), &end, 10);
  if (pid.empty() || *end != '\0' || number <= 0 || number > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH;
}

// Makes the lock file with its owner already written, so that no copy
// ever finds it without one: the owner goes into a temporary file, which
// then takes the lock's name as a second name, where none is. A program
// killed meanwhile leaves a temporary file, which the next save removes.
// Where the file system makes no second name, the lock file is made where
// none is and then written.
SaveLock::Attempt SaveLock::Make() {
  const std::string owner = OwnerText();
  if (std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path_)) {
    const bool written =
        WriteAll(temp->fd.get(), owner.data(), owner.size()) && ::fchmod(temp->fd.get(), 0644) == 0;
    const int linked = written ? ::link(temp->path.c_str(), lockPath_.c_str()) : -1;
    const int error = errno;
    ::unlink(temp->path.c_str());
    if (linked == 0) {
      madeOwner_ = owner;
      renewed_ = surroundings_.Now();
      return Attempt::kTaken;
    }
    if (written && error == EEXIST) return Attempt::kHeld;
  }
  Fd made(::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!made.valid()) {
    // A server may refuse the loser of two creations at once with another
    // error than EEXIST (SFTP has none): a lock file there now is held.
    struct stat there {};
    return errno == EEXIST || ::lstat(lockPath_.c_str(), &there) == 0 ? Attempt::kHeld : Attempt::kNoLockHere;
  }
  if (!WriteAll(made.get(), owner.data(), owner.size())) {
    ::unlink(lockPath_.c_str());
    return Attempt::kNoLockHere;
  }
  madeOwner_ = owner;
  renewed_ = surroundings_.Now();
  return Attempt::kTaken;
}

SaveLock::Attempt SaveLock::Once() {
  // kHeld here: a lock file is there.
  if (const Attempt made = Make(); made != Attempt::kHeld) return made;

  struct stat seen {};
  if (::lstat(lockPath_.c_str(), &seen) != 0) return errno == ENOENT ? Attempt::kAgain : Attempt::kHeld;
  if (!S_ISREG(seen.st_mode)) return Attempt::kHeld;
  std::string owner;
  {
    Fd fd(::open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.valid()) return errno == ENOENT ? Attempt::kAgain : Attempt::kHeld;
    if (::fstat(fd.get(), &opened) != 0 || !SameFile(opened, seen)) return Attempt::kAgain;
    char buffer[kLongestOwnerText];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) owner.assign(buffer, static_cast<std::size_t>(n));
  }
  if (!IsStale(seen, owner)) return Attempt::kHeld;

  // Taken over under a second name of the very file found stale, made
  // where none is: only the copy that made it removes the stale lock, after
  // seeing that it is still the file it read, so a lock made in the
  // meantime is never removed and exactly one copy makes the next.
  const std::string breaker = OwnNameBeside(path_, "break");
  if (::link(lockPath_.c_str(), breaker.c_str()) != 0) {
    if (errno == ENOENT) return Attempt::kAgain;
    if (errno != EEXIST) return TakeOverByRename(seen, owner);
    // Another copy is taking it over this moment, which takes it a moment.
    // The same name still there at the next attempt (it changed the file
    // when it was made, so another taker's would differ) was left by one
    // that was killed while it did.
    struct stat left {};
    if (::lstat(breaker.c_str(), &left) != 0 || !S_ISREG(left.st_mode)) return Attempt::kAgain;
    if (breakerSeen_ && SameFile(*breakerSeen_, left) &&
        breakerSeen_->st_ctim.tv_sec == left.st_ctim.tv_sec &&
        breakerSeen_->st_ctim.tv_nsec == left.st_ctim.tv_nsec) {
      ::unlink(breaker.c_str());
      breakerSeen_.reset();
      return Attempt::kAgain;
    }
    breakerSeen_ = left;
    return Attempt::kHeld;
  }
  const bool same = StillTheLock(breaker, seen, owner);
  if (same && StillTheLock(lockPath_, seen, owner)) ::unlink(lockPath_.c_str());
  ::unlink(breaker.c_str());
  return same ? Attempt::kAgain : Attempt::kHeld;
}

// Where the file system makes no second name of a file: the stale lock is
// moved aside, and only the copy that moved the very file it read removes
// it; one that moved a lock made in the meantime puts it back.
SaveLock::Attempt SaveLock::TakeOverByRename(const struct stat& seen, const std::string& owner) {
  std::string tail = "~";
  tail.append(RandomNamePart(), 0, 5);
  const std::string aside = OwnNameBeside(path_, tail);
  if (!RenameNoReplace(lockPath_, aside)) return errno == ENOENT ? Attempt::kAgain : Attempt::kHeld;
  if (StillTheLock(aside, seen, owner)) {
    ::unlink(aside.c_str());
    return Attempt::kAgain;
  }
  if (!RenameNoReplace(aside, lockPath_)) ::unlink(aside.c_str());
  return Attempt::kHeld;
}

bool SaveLock::TryAcquire() {
  if (held_) return true;
  for (int attempt = 0; attempt < kQuickAttempts; ++attempt) {
    switch (Once()) {
      case Attempt::kTaken:
      case Attempt::kNoLockHere:
        held_ = true;
        return true;
      case Attempt::kHeld:
        return false;
      case Attempt::kAgain:
        break;
    }
  }
  return false;
}

bool SaveLock::Acquire() {
  for (std::chrono::milliseconds waited{0};; waited += kPoll) {
    if (TryAcquire()) return true;
    if (waited >= kLongestWait) return false;
    surroundings_.Sleep(kPoll);
  }
}

bool SaveLock::Renew() {
  if (!held_) return false;
  if (!madeOwner_) return true;
  const auto now = surroundings_.Now();
  if (now - renewed_ < kRenewEvery) return true;
  // A copy that took this lock over wrote its own owner into the lock file
  // (file servers need not keep a file's inode number, so the owner tells).
  // What cannot be read now (a file server's moment) is asked again at the
  // next renewal.
  struct stat st {};
  const std::optional<std::string> there = ReadOwner(lockPath_, st);
  const bool gone = !there && (::lstat(lockPath_.c_str(), &st) != 0 ? errno == ENOENT : !S_ISREG(st.st_mode));
  if (gone || (there && *there != *madeOwner_)) {
    held_ = false;
    madeOwner_.reset();
    return false;
  }
  // The file system's own time, as a copy elsewhere reads it.
  if (there && ::utimensat(AT_FDCWD, lockPath_.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) renewed_ = now;
  return true;
}

void SaveLock::Release() {
  if (!held_) return;
  held_ = false;
  if (!madeOwner_) return;
  struct stat st {};
  if (ReadOwner(lockPath_, st) == madeOwner_) ::unlink(lockPath_.c_str());
  madeOwner_.reset();
}

}  // namespace mivona
