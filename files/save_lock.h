#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "files/file_system.h"

namespace mivona {

// What a save lock reads from outside, so that tests can move the time on
// and be another machine.
class LockSurroundings {
 public:
  virtual ~LockSurroundings() = default;
  // The wall clock, compared with the lock files' modification times.
  virtual std::chrono::system_clock::time_point Now();
  // Waiting for a held lock.
  virtual void Sleep(std::chrono::milliseconds time);
  virtual std::string HostName();
  // The surroundings of the running program.
  static LockSurroundings& Real();
};

// One writer at a time for a file that several copies of the program may
// write, on one machine or on several that share the folder through a file
// server (where flock on one machine is not seen on another): a hidden lock
// file beside the file, ".name.mivona-lock", made only where none is,
// naming the user, the host, the process and the time. It goes when the
// lock is released.
//
// A lock file is stale when it is older than kStaleAfter, or when it was
// made on this host by a process that is gone; a stale one is taken over,
// by one copy at a time (".name.mivona-break", a second name of the stale
// file, held for the moment it is removed).
// A lock file that is a link or no regular file counts as held and is never
// opened or removed; another user's is removed only when stale.
//
// A folder where no lock file can be made at all (no write permission, a
// full disk) takes none: no other copy can make one there either, and the
// save goes on as it would alone.
class SaveLock {
 public:
  static constexpr std::chrono::seconds kStaleAfter{30};
  static constexpr std::chrono::seconds kLongestWait{5};
  // A lock held for long has its time renewed this often, well within
  // kStaleAfter, so that only a holder that is gone lets it go stale.
  static constexpr std::chrono::seconds kRenewEvery{10};

  explicit SaveLock(std::string path, LockSurroundings& surroundings = LockSurroundings::Real());
  ~SaveLock() { Release(); }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Takes the lock, waiting up to kLongestWait while another holds it.
  // False when it stayed held.
  bool Acquire();
  // One attempt, stale locks taken over; false when another holds it.
  bool TryAcquire();
  void Release();
  bool Held() const { return held_; }
  // For a lock held for long: renews the lock file's time once kRenewEvery
  // has passed since it was made or last renewed. False when the lock file
  // is no longer this lock's (another copy took it over as stale): the lock
  // is then lost.
  bool Renew();

  const std::string& LockPath() const { return lockPath_; }
  // The name of path's lock file.
  static std::string LockPathOf(const std::string& path);

 private:
  enum class Attempt { kTaken, kHeld, kAgain, kNoLockHere };
  Attempt Make();
  Attempt Once();
  Attempt TakeOverByRename(const FileInfo& seen, const std::string& owner);
  bool IsStale(const FileInfo& file, const std::string& owner);
  std::string OwnerText();

  std::string path_;
  std::string lockPath_;
  LockSurroundings& surroundings_;
  bool held_ = false;
  // The owner written into the lock file this lock made, so that release
  // removes that one only and a renewal sees another copy's takeover: no
  // other copy writes the same process, host and time.
  std::optional<std::string> madeOwner_;
  std::chrono::system_clock::time_point renewed_;
  // The takeover's second name as the last attempt found it.
  std::optional<FileInfo> breakerSeen_;
};

}  // namespace mivona
