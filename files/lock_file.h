#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "files/file_handle.h"
#include "files/file_system.h"

namespace mivona {

// The desk (the machine) a copy of the program runs on, as its lock files
// see it: its two clocks, its name, and how long this copy has seen each
// other lock file unchanged. Tests give another, to move the clocks on and
// be another machine; the real one is this copy's.
class Desk {
 public:
  virtual ~Desk() = default;
  // The desk's clock: only for the time a lock file names for people to
  // read, never compared with a file's time (another desk's may differ).
  virtual std::chrono::system_clock::time_point Now();
  // This copy's own clock, which no one sets: how long a lock file was
  // seen unchanged.
  virtual std::chrono::steady_clock::time_point Monotonic();
  // Waiting for a held lock.
  virtual void Sleep(std::chrono::milliseconds time);
  virtual std::string HostName();
  // The desk of the running program.
  static Desk& Real();

  // How long this copy has seen the file at path just as look describes it
  // (its text, size and time), counted on Monotonic from the first look
  // that found it so; zero at that look.
  std::chrono::steady_clock::duration SeenUnchangedFor(const std::string& path, const std::string& look);
  // path is no longer watched (this copy took it, or it went).
  void Forget(const std::string& path) { sightings_.erase(path); }

 private:
  struct Sighting {
    std::string look;
    std::chrono::steady_clock::time_point since;
  };
  std::map<std::string, Sighting> sightings_;
};

// Who left a lock file, as its text names them.
struct LockHolder {
  std::string user, host;
  std::string lockFile;  // its name
};

// One writer at a time for a file that several copies of the program may
// write, on one machine or on several that share the folder through a file
// server (where flock on one machine is not seen on another): a hidden lock
// file beside the file, ".name.mivona-lock", made only where none is,
// naming the user, the host, the process with its start and the time. It
// is held only around the read, merge and write, and goes when released.
//
// A lock file is stale, and taken over, when
// - by the file server's clock it is older than kStaleAfter: its time is
//   compared with that of a file this copy has just written in the folder,
//   which the same server stamped (no desk's clock takes part);
// - this copy has seen it unchanged, text and time, for kStaleAfter on its
//   own monotonic clock (a lock dated ahead, or a folder where this copy
//   can write nothing to compare with);
// - it was made on this host by a process that is gone, or whose id is now
//   another program's (its start differs); a process of the other system
//   on the host (a Linux program beside Wine's) is not judged by its id.
// A takeover is one copy's at a time: the taker first makes a second lock
// file, ".name.mivona-break", as it makes a lock, and only then moves the
// stale lock aside under a name of its own and removes it, once it has
// seen that it moved the very file it found stale. A takeover's lock file
// left by a taker that was killed is itself taken over once it is stale.
// A lock file that is a link or no regular file counts as held and is
// never opened or removed; another user's is removed only when stale and
// where the folder lets this user, else it stays held and Holder() names
// whom to ask.
//
// The file's own lock (flock on Linux, LockFileEx on Windows) is the lock
// where no lock file can be made at all (a folder that takes no new file,
// a full disk): then it is held from Acquire to Release, and a lock file
// made by another copy still counts. A copy that holds the lock file waits
// too while another holds the file's own lock. Where neither can be had,
// Acquire fails: a write never goes ahead unlocked.
class LockFile {
 public:
  static constexpr std::chrono::seconds kStaleAfter{30};
  static constexpr std::chrono::seconds kLongestWait{5};

  explicit LockFile(std::string path, Desk& desk = Desk::Real());
  ~LockFile() { Release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock, waiting up to kLongestWait while another holds it.
  // False when it stayed held or could not be had at all; at once where
  // waiting changes nothing (no lock at all, or a stale lock file that
  // this user may not remove).
  bool Acquire();
  // One attempt, stale locks taken over; false when another holds it.
  bool TryAcquire();
  void Release();
  bool Held() const { return held_; }

  // Whoever left a stale lock file that this user may not remove, when the
  // last attempt found one.
  const std::optional<LockHolder>& Holder() const { return holder_; }

  const std::string& LockPath() const { return lockPath_; }
  // The name of path's lock file.
  static std::string LockPathOf(const std::string& path);

 private:
  enum class Attempt { kTaken, kHeld, kAgain, kNoLockHere, kNoLockAtAll };
  struct Made {
    Attempt attempt;
    // The time the file server gave a file this copy wrote in the folder
    // just now, where one could be written.
    std::optional<std::int64_t> serverNowNs;
  };
  Made Make(const std::string& name, const std::string& owner);
  Attempt Once();
  Attempt TakeOver(const FileInfo& seen, const std::string& text, std::optional<std::int64_t> serverNowNs);
  bool IsStale(const std::string& name, const FileInfo& file, const std::string& text,
               std::optional<std::int64_t> serverNowNs);
  Attempt OwnFileLockFree();
  Attempt TakeFileLock();
  std::string OwnerText();

  std::string path_;
  std::string lockPath_;
  Desk& desk_;
  bool held_ = false;
  Attempt last_ = Attempt::kHeld;  // what the last TryAcquire came to
  // The text written into the lock file this lock made, so that release
  // removes that one only: no other copy writes the same process, host and
  // time.
  std::optional<std::string> madeOwner_;
  // The file's own lock, where no lock file could be made.
  FileHandle fileLock_;
  std::optional<LockHolder> holder_;
};

// A write error box's message, with one line more when a stale lock file
// stayed that this user may not remove: whose it is, so that the user
// knows whom to ask.
std::u16string WithStaleLockLine(std::u16string message, const std::optional<LockHolder>& holder);

}  // namespace mivona
