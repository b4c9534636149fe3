#include "files/save_lock.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "files/file_io.h"
#include "files/file_system.h"

namespace mivona {
namespace {

// Attempts in a row that found the lock file gone or moved under them
// before one counts as a wait.
constexpr int kQuickAttempts = 20;
constexpr std::chrono::milliseconds kPoll{100};
constexpr std::size_t kLongestOwnerText = 1024;

std::chrono::system_clock::time_point ModifiedAt(const FileInfo& file) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(file.modifiedNs)));
}

// Whether two names show one lock file: by what the file holds, not by its
// inode number, which a file server's client may give each name of one
// file apart (sshfs does; SFTP sends none).
bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// The owner a lock file names, read through the name path; none when no
// regular file opens under it. file is the file read.
std::optional<std::string> ReadOwner(const std::string& path, FileInfo& file) {
  Fd fd;
  if (OpenForReading(path, fd) != Outcome::kDone) return std::nullopt;
  const std::optional<FileInfo> read = InfoOf(fd);
  if (!read || !read->regular) return std::nullopt;
  file = *read;
  char buffer[kLongestOwnerText];
  const long n = ReadSome(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whether path still names the lock file seen, with the owner read then.
bool StillTheLock(const std::string& path, const FileInfo& seen, const std::string& owner) {
  FileInfo now;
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

}  // namespace

std::chrono::system_clock::time_point LockSurroundings::Now() { return std::chrono::system_clock::now(); }

void LockSurroundings::Sleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::string LockSurroundings::HostName() { return MachineName(); }

LockSurroundings& LockSurroundings::Real() {
  static LockSurroundings real;
  return real;
}

std::string SaveLock::LockPathOf(const std::string& path) { return OwnNameBeside(path, "lock"); }

SaveLock::SaveLock(std::string path, LockSurroundings& surroundings)
    : path_(std::move(path)), lockPath_(LockPathOf(path_)), surroundings_(surroundings) {}

std::string SaveLock::OwnerText() {
  using namespace std::chrono;
  const auto now = floor<seconds>(surroundings_.Now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss clock(now - day);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return "user " + UserName() + "\nhost " + surroundings_.HostName() + "\npid " +
         std::to_string(ProcessId()) + "\ntime " + time + "\n";
}

bool SaveLock::IsStale(const FileInfo& file, const std::string& owner) {
  if (surroundings_.Now() - ModifiedAt(file) > kStaleAfter) return true;
  // A process id means something only on the host that wrote it.
  if (Field(owner, "host") != surroundings_.HostName()) return false;
  const std::string pid = Field(owner, "pid");
  char* end = nullptr;
  const long number = std::strtol(pid.c_str(), &end, 10);
  if (pid.empty() || *end != '\0' || number <= 0 || number > INT_MAX) return false;
  return ProcessIsGone(number);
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
    const bool written = WriteAll(temp->fd, owner.data(), owner.size()) && MakeReadableByAll(temp->fd);
    const Outcome linked = written ? MakeHardLink(temp->path, lockPath_) : Outcome::kFailed;
    temp->fd.Close();
    RemoveFile(temp->path);
    if (linked == Outcome::kDone) {
      madeOwner_ = owner;
      renewed_ = surroundings_.Now();
      return Attempt::kTaken;
    }
    if (written && linked == Outcome::kExists) return Attempt::kHeld;
  }
  Fd fd;
  if (const Outcome created = CreateNewFile(lockPath_, fd); created != Outcome::kDone) {
    // A server may refuse the loser of two creations at once with another
    // error than "exists" (SFTP has none): a lock file there now is held.
    const std::optional<FileInfo> there = LookAt(lockPath_);
    return created == Outcome::kExists || (there && there->exists) ? Attempt::kHeld : Attempt::kNoLockHere;
  }
  if (!WriteAll(fd, owner.data(), owner.size())) {
    fd.Close();
    RemoveFile(lockPath_);
    return Attempt::kNoLockHere;
  }
  madeOwner_ = owner;
  renewed_ = surroundings_.Now();
  return Attempt::kTaken;
}

SaveLock::Attempt SaveLock::Once() {
  // kHeld here: a lock file is there.
  if (const Attempt made = Make(); made != Attempt::kHeld) return made;

  const std::optional<FileInfo> seen = LookAt(lockPath_);
  if (!seen) return Attempt::kHeld;
  if (!seen->exists) return Attempt::kAgain;
  if (!seen->regular) return Attempt::kHeld;
  std::string owner;
  {
    Fd fd;
    if (const Outcome opened = OpenForReading(lockPath_, fd); opened != Outcome::kDone)
      return opened == Outcome::kMissing ? Attempt::kAgain : Attempt::kHeld;
    const std::optional<FileInfo> opened = InfoOf(fd);
    if (!opened || !SameFile(*opened, *seen)) return Attempt::kAgain;
    char buffer[kLongestOwnerText];
    const long n = ReadSome(fd, buffer, sizeof buffer);
    if (n > 0) owner.assign(buffer, static_cast<std::size_t>(n));
  }
  if (!IsStale(*seen, owner)) return Attempt::kHeld;

  // Taken over under a second name of the very file found stale, made
  // where none is: only the copy that made it removes the stale lock, after
  // seeing that it is still the file it read, so a lock made in the
  // meantime is never removed and exactly one copy makes the next.
  const std::string breaker = OwnNameBeside(path_, "break");
  if (const Outcome linked = MakeHardLink(lockPath_, breaker); linked != Outcome::kDone) {
    if (linked == Outcome::kMissing) return Attempt::kAgain;
    if (linked != Outcome::kExists) return TakeOverByRename(*seen, owner);
    // Another copy is taking it over this moment, which takes it a moment.
    // The same name still there at the next attempt (it changed the file
    // when it was made, so another taker's would differ) was left by one
    // that was killed while it did.
    const std::optional<FileInfo> left = LookAt(breaker);
    if (!left || !left->exists || !left->regular) return Attempt::kAgain;
    if (breakerSeen_ && SameFile(*breakerSeen_, *left) && breakerSeen_->changedNs == left->changedNs) {
      RemoveFile(breaker);
      breakerSeen_.reset();
      return Attempt::kAgain;
    }
    breakerSeen_ = *left;
    return Attempt::kHeld;
  }
  const bool same = StillTheLock(breaker, *seen, owner);
  if (same && StillTheLock(lockPath_, *seen, owner)) RemoveFile(lockPath_);
  RemoveFile(breaker);
  return same ? Attempt::kAgain : Attempt::kHeld;
}

// Where the file system makes no second name of a file: the stale lock is
// moved aside, and only the copy that moved the very file it read removes
// it; one that moved a lock made in the meantime puts it back.
SaveLock::Attempt SaveLock::TakeOverByRename(const FileInfo& seen, const std::string& owner) {
  std::string tail = "~";
  tail.append(RandomNamePart(), 0, 5);
  const std::string aside = OwnNameBeside(path_, tail);
  if (const Outcome moved = RenameNoReplace(lockPath_, aside); moved != Outcome::kDone)
    return moved == Outcome::kMissing ? Attempt::kAgain : Attempt::kHeld;
  if (StillTheLock(aside, seen, owner)) {
    RemoveFile(aside);
    return Attempt::kAgain;
  }
  if (RenameNoReplace(aside, lockPath_) != Outcome::kDone) RemoveFile(aside);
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
  FileInfo read;
  const std::optional<std::string> there = ReadOwner(lockPath_, read);
  const std::optional<FileInfo> named = there ? std::nullopt : LookAt(lockPath_);
  const bool gone = !there && named && (!named->exists || !named->regular);
  if (gone || (there && *there != *madeOwner_)) {
    held_ = false;
    madeOwner_.reset();
    return false;
  }
  // The file system's own time, as a copy elsewhere reads it.
  if (there && Touch(lockPath_)) renewed_ = now;
  return true;
}

void SaveLock::Release() {
  if (!held_) return;
  held_ = false;
  if (!madeOwner_) return;
  FileInfo read;
  if (ReadOwner(lockPath_, read) == madeOwner_) RemoveFile(lockPath_);
  madeOwner_.reset();
}

}  // namespace mivona
