#include "files/lock_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "files/file_io.h"
#include "files/file_system.h"
#include "files/native_names.h"

namespace mivona {
namespace {

// Attempts in a row that found the lock file gone or moved under them
// before one counts as a wait.
constexpr int kQuickAttempts = 20;
constexpr std::chrono::milliseconds kPoll{100};
constexpr std::size_t kLongestOwnerText = 1024;
constexpr std::int64_t kStaleAfterNs = std::chrono::nanoseconds(LockFile::kStaleAfter).count();

// Whether two looks show one lock file: by what the file holds, not by its
// inode number, which a file server's client may give each name of one
// file apart (sshfs does; SFTP sends none).
bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// What tells one state of a lock file from another: its text, size and time.
std::string LookOf(const FileInfo& file, const std::string& text) {
  return std::to_string(file.device) + " " + std::to_string(file.size) + " " +
         std::to_string(file.modifiedNs) + "\n" + text;
}

// The text of a lock file, read through the name path; none when no
// regular file opens under it. file is the file read.
std::optional<std::string> ReadOwner(const std::string& path, FileInfo& file) {
  FileHandle fd;
  if (OpenForReading(path, Links::kNotFollowed, fd) != Outcome::kDone) return std::nullopt;
  const std::optional<FileInfo> read = InfoOf(fd);
  if (!read || !read->regular) return std::nullopt;
  file = *read;
  char buffer[kLongestOwnerText];
  const long n = ReadSome(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whether path still names the lock file seen, with the text read then.
bool StillTheLock(const std::string& path, const FileInfo& seen, const std::string& text) {
  FileInfo now;
  const std::optional<std::string> read = ReadOwner(path, now);
  return read && *read == text && SameFile(now, seen);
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

// The process a lock file names, when the text names one.
std::optional<long> ProcessOf(const std::string& text) {
  const std::string pid = Field(text, "pid");
  char* end = nullptr;
  const long number = std::strtol(pid.c_str(), &end, 10);
  if (pid.empty() || *end != '\0' || number <= 0 || number > INT_MAX) return std::nullopt;
  return number;
}

// Moves the stale lock file seen at name aside and removes it there once
// it is seen to be the very file: a lock file made under the name in the
// meantime is never removed, and goes back. The name aside is a temporary
// file's, so that one left by a copy killed in between goes with the next
// save's leftovers. kDone when it was removed, kMissing when it had gone,
// kExists when another had the name, kDenied when this user may not move it.
Outcome MoveAsideAndRemove(const std::string& path, const std::string& name, const FileInfo& seen,
                           const std::string& text) {
  const std::string aside = OwnNameBeside(path, RandomNamePart());
  const Outcome moved = RenameNoReplace(name, aside);
  if (moved == Outcome::kMissing || moved == Outcome::kDenied) return moved;
  if (moved != Outcome::kDone) {
    // A file system that can rename nothing without replacing: removed
    // where it still is the one seen.
    if (!StillTheLock(name, seen, text)) return Outcome::kExists;
    return RemoveFile(name) ? Outcome::kDone : Outcome::kFailed;
  }
  if (StillTheLock(aside, seen, text)) {
    RemoveFile(aside);
    return Outcome::kDone;
  }
  if (RenameNoReplace(aside, name) != Outcome::kDone) RemoveFile(aside);
  return Outcome::kExists;
}

// Removes the lock file at name if it is still the one this copy made.
// Only a copy that found it stale could have moved it meanwhile, and that
// one wrote its own text.
void RemoveOwn(const std::string& name, const std::string& owner) {
  FileInfo read;
  if (ReadOwner(name, read) == owner) RemoveFile(name);
}

// Whether a lock file's process start was told by this system ("linux/...",
// "windows/..."); one that names none is taken as this system's.
bool SameSystem(const std::string& start, const std::string& own) {
  return start.empty() || start.substr(0, start.find('/')) == own.substr(0, own.find('/'));
}

// A name from another copy's lock file, for a box: one line, not too long.
std::u16string Shown(const std::string& bytes) {
  std::u16string text = ShownName(NameFromNative(bytes.substr(0, 64)));
  std::replace_if(
      text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }, u'?');
  return text;
}

}  // namespace

std::chrono::system_clock::time_point Desk::Now() { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point Desk::Monotonic() { return std::chrono::steady_clock::now(); }

void Desk::Sleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::string Desk::HostName() { return MachineName(); }

Desk& Desk::Real() {
  static Desk real;
  return real;
}

std::chrono::steady_clock::duration Desk::SeenUnchangedFor(const std::string& path, const std::string& look) {
  const auto now = Monotonic();
  const auto [sighting, first] = sightings_.try_emplace(path, Sighting{look, now});
  if (!first && sighting->second.look != look) sighting->second = {look, now};
  return now - sighting->second.since;
}

std::string LockFile::LockPathOf(const std::string& path) { return OwnNameBeside(path, "lock"); }

LockFile::LockFile(std::string path, Desk& desk)
    : path_(std::move(path)), lockPath_(LockPathOf(path_)), desk_(desk) {}

std::string LockFile::OwnerText() {
  using namespace std::chrono;
  const auto now = floor<seconds>(desk_.Now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss clock(now - day);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  const std::string start = ProcessStartOf(ProcessId());
  return "user " + UserName() + "\nhost " + desk_.HostName() + "\npid " + std::to_string(ProcessId()) + "\n" +
         (start.empty() ? "" : "start " + start + "\n") + "time " + time + "\n";
}

bool LockFile::IsStale(const std::string& name, const FileInfo& file, const std::string& text,
                       std::optional<std::int64_t> serverNowNs) {
  // Counted from this look on, whatever else tells.
  const bool seenLong = desk_.SeenUnchangedFor(name, LookOf(file, text)) > kStaleAfter;
  // A process id means something only on the host that wrote it, and only
  // to the system that gave it (a Windows program under Wine shares the
  // machine with Linux programs).
  const std::string start = Field(text, "start");
  if (const std::optional<long> pid = ProcessOf(text);
      pid && Field(text, "host") == desk_.HostName() && SameSystem(start, ProcessStartOf(ProcessId()))) {
    if (ProcessIsGone(*pid)) return true;
    const std::string now = start.empty() ? std::string() : ProcessStartOf(*pid);
    if (!now.empty() && now != start) return true;  // the id is another program's now
  }
  if (serverNowNs && *serverNowNs - file.modifiedNs > kStaleAfterNs) return true;
  return seenLong;
}

// Makes a lock file at name with owner already written, so that no copy
// ever finds it without one: the owner goes into a temporary file, which
// then takes the name as a second name, where none is. A program killed
// meanwhile leaves a temporary file, which the next save removes. Where the
// file system makes no second name, the lock file is made where none is
// and then written.
LockFile::Made LockFile::Make(const std::string& name, const std::string& owner) {
  Made made{Attempt::kNoLockHere, std::nullopt};
  if (std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path_)) {
    const bool written =
        WriteAll(temp->file, owner.data(), owner.size()) && SetReaders(temp->file, Readers::kEveryone);
    // The server's time of that write, to judge other lock files by.
    if (const std::optional<FileInfo> info = InfoOf(temp->file); written && info)
      made.serverNowNs = info->modifiedNs;
    const Outcome linked = written ? MakeHardLink(temp->path, name) : Outcome::kFailed;
    temp->file.Close();
    RemoveFile(temp->path);
    if (linked == Outcome::kDone || (written && linked == Outcome::kExists)) {
      made.attempt = linked == Outcome::kDone ? Attempt::kTaken : Attempt::kHeld;
      return made;
    }
  }
  FileHandle fd;
  if (const Outcome created = CreateNewFile(name, fd); created != Outcome::kDone) {
    // A server may refuse the loser of two creations at once with another
    // error than "exists" (SFTP has none): a lock file there now is held.
    const std::optional<FileInfo> there = LookAt(name);
    if (created == Outcome::kExists || (there && there->exists)) made.attempt = Attempt::kHeld;
    return made;
  }
  if (!WriteAll(fd, owner.data(), owner.size())) {
    fd.Close();
    RemoveFile(name);
    return made;
  }
  made.attempt = Attempt::kTaken;
  return made;
}

LockFile::Attempt LockFile::Once() {
  holder_.reset();
  // The lock file is this copy's already: the file's own lock is awaited.
  if (madeOwner_) return OwnFileLockFree();
  const std::string owner = OwnerText();
  const Made made = Make(lockPath_, owner);
  if (made.attempt == Attempt::kTaken) {
    madeOwner_ = owner;
    desk_.Forget(lockPath_);
    return OwnFileLockFree();
  }
  if (made.attempt == Attempt::kNoLockHere) return TakeFileLock();

  // A lock file is there.
  const std::optional<FileInfo> seen = LookAt(lockPath_);
  if (!seen) return Attempt::kHeld;
  if (!seen->exists) return Attempt::kAgain;
  if (!seen->regular) return Attempt::kHeld;
  std::string text;
  {
    FileHandle fd;
    if (const Outcome opened = OpenForReading(lockPath_, Links::kNotFollowed, fd); opened != Outcome::kDone)
      return opened == Outcome::kMissing ? Attempt::kAgain : Attempt::kHeld;
    const std::optional<FileInfo> opened = InfoOf(fd);
    if (!opened || !SameFile(*opened, *seen)) return Attempt::kAgain;
    char buffer[kLongestOwnerText];
    const long n = ReadSome(fd, buffer, sizeof buffer);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
  }
  if (!IsStale(lockPath_, *seen, text, made.serverNowNs)) return Attempt::kHeld;
  return TakeOver(*seen, text, made.serverNowNs);
}

// A stale lock file is taken over by one copy at a time: the one that made
// the takeover's own lock file. Another copy's is waited for while it is
// fresh, and taken over as any lock once it is stale (its taker was killed).
LockFile::Attempt LockFile::TakeOver(const FileInfo& seen, const std::string& text,
                                     std::optional<std::int64_t> serverNowNs) {
  const std::string breaker = OwnNameBeside(path_, "break");
  const std::string owner = OwnerText();
  const Made made = Make(breaker, owner);
  const auto mayNotRemove = [&] {
    holder_ = LockHolder{Field(text, "user"), Field(text, "host"), BaseNameOf(lockPath_)};
    return Attempt::kHeld;
  };
  if (made.attempt == Attempt::kNoLockHere) return mayNotRemove();
  if (made.attempt == Attempt::kTaken) {
    // No other taker is at it now, so the name holds the lock file seen
    // unless its holder let it go and another was made since.
    Outcome removed = Outcome::kExists;
    if (StillTheLock(lockPath_, seen, text)) removed = MoveAsideAndRemove(path_, lockPath_, seen, text);
    RemoveOwn(breaker, owner);
    if (removed == Outcome::kDenied) return mayNotRemove();
    return removed == Outcome::kFailed ? Attempt::kHeld : Attempt::kAgain;
  }
  FileInfo taking;
  const std::optional<std::string> takerText = ReadOwner(breaker, taking);
  if (!takerText) {
    const std::optional<FileInfo> there = LookAt(breaker);
    return there && !there->exists ? Attempt::kAgain : Attempt::kHeld;
  }
  if (!IsStale(breaker, taking, *takerText, serverNowNs)) return Attempt::kHeld;
  MoveAsideAndRemove(path_, breaker, taking, *takerText);
  return Attempt::kAgain;
}

// With the lock file taken: whether another copy, one that could make no
// lock file, holds the file's own lock. A file that is not there, or that
// takes no lock, is held by no one.
LockFile::Attempt LockFile::OwnFileLockFree() {
  FileHandle fd;
  if (OpenForReading(path_, Links::kFollowed, fd) != Outcome::kDone) return Attempt::kTaken;
  return LockExclusively(fd) == LockOutcome::kHeld ? Attempt::kHeld : Attempt::kTaken;
}

// Where no lock file can be made: the file's own lock, held until Release.
LockFile::Attempt LockFile::TakeFileLock() {
  FileHandle fd;
  if (OpenForReading(path_, Links::kFollowed, fd) != Outcome::kDone) return Attempt::kNoLockAtAll;
  switch (LockExclusively(fd)) {
    case LockOutcome::kLocked:
      break;
    case LockOutcome::kHeld:
      return Attempt::kHeld;
    case LockOutcome::kFailed:
      return Attempt::kNoLockAtAll;
  }
  // Another copy's write replaced the file while this one waited for it.
  const std::optional<FileInfo> locked = InfoOf(fd);
  const FileInfo named = StampOf(path_);
  if (!locked || !named.exists || named.device != locked->device || named.inode != locked->inode)
    return Attempt::kAgain;
  // A copy that made its lock file meanwhile goes first: it waits for this
  // lock too, so this one lets it go.
  const std::optional<FileInfo> there = LookAt(lockPath_);
  if (!there || there->exists) return Attempt::kAgain;
  fileLock_ = std::move(fd);
  return Attempt::kTaken;
}

bool LockFile::TryAcquire() {
  if (held_) return true;
  for (int attempt = 0; attempt < kQuickAttempts; ++attempt) {
    switch (last_ = Once()) {
      case Attempt::kTaken:
        held_ = true;
        return true;
      case Attempt::kHeld:
      case Attempt::kNoLockHere:
      case Attempt::kNoLockAtAll:
        return false;
      case Attempt::kAgain:
        break;
    }
  }
  return false;
}

bool LockFile::Acquire() {
  // A write holds the lock for a moment: the first looks come soon after
  // one another, then every kPoll.
  std::chrono::milliseconds poll{10};
  for (std::chrono::milliseconds waited{0};; waited += poll) {
    if (TryAcquire()) return true;
    // Where neither a lock file nor the file's own lock can be had, or a
    // stale lock file stays that this user may not remove, waiting changes
    // nothing.
    if (waited >= kLongestWait || last_ == Attempt::kNoLockAtAll || holder_) break;
    if (waited > std::chrono::milliseconds(0)) poll = std::min(poll * 2, kPoll);
    poll = std::min(poll, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWait) - waited);
    desk_.Sleep(poll);
  }
  Release();
  return false;
}

void LockFile::Release() {
  held_ = false;
  fileLock_.Close();
  if (!madeOwner_) return;
  RemoveOwn(lockPath_, *madeOwner_);
  madeOwner_.reset();
}

std::u16string WithStaleLockLine(std::u16string message, const std::optional<LockHolder>& holder) {
  if (!holder) return message;
  const std::u16string file = Shown(holder->lockFile);
  if (holder->user.empty() && holder->host.empty())
    return message + u"\n残っているロックファイル（" + file + u"）を削除できません。";
  return message + u"\nユーザー「" + Shown(holder->user) + u"」がコンピューター「" + Shown(holder->host) +
         u"」で残したロックファイル（" + file + u"）を削除できません。";
}

}  // namespace mivona
