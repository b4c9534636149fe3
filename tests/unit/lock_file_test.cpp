// The lock file of a shared folder's files, on every system: clocks that differ, processes that end.
#include "files/lock_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fakes/fake_desk.h"
#include "files/file_system.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// Another desk's lock file, with its time set as the file server gave it:
// now moved by age (ahead where age is negative).
void LeaveLockFile(
    const std::string& file, std::chrono::seconds age,
    const std::string& text = "user someone\nhost desk2\npid 4242\ntime 2026-12-13T09:05:07Z\n") {
  const std::string lock = LockFile::LockPathOf(file);
  WriteBytes(lock, text);
  const std::filesystem::path path = testing::FromPathText(lock);
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - age);
}

bool LockIsOurs(const std::string& file) {
  return ReadBytes(LockFile::LockPathOf(file)).find("host desk1\n") != std::string::npos;
}

// A desk whose clock is off takes over another's lock file when, by the
// file server's clock, it is older than 30 seconds, and never before: a
// desk ahead never takes a live lock, a desk behind is not held up by a
// dead one.
TEST(LockFile, StalenessGoesByTheFileServersClockNotTheDesks) {
  using namespace std::chrono_literals;
  struct Case {
    std::chrono::milliseconds deskAhead;
    std::chrono::seconds age;
    bool taken;
  };
  for (const Case& c : {Case{-10min, 0s, false}, Case{-10min, 40s, true}, Case{-31s, 0s, false},
                        Case{-31s, 40s, true}, Case{31s, 0s, false}, Case{31s, 25s, false},
                        Case{31s, 40s, true}, Case{10min, 0s, false}, Case{10min, 40s, true}}) {
    const std::string name = "desk " + std::to_string(c.deskAhead.count() / 1000) + " s ahead, a lock " +
                             std::to_string(c.age.count()) + " s old";
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    LeaveLockFile(file, c.age);
    testing::FakeDesk desk;
    desk.deskAhead = c.deskAhead;
    LockFile lock(file, desk);
    EXPECT_EQ(lock.Acquire(), c.taken) << name;
    EXPECT_EQ(LockIsOurs(file), c.taken) << name;
    EXPECT_EQ(desk.slept, c.taken ? 0ms : 5000ms) << name;
  }
}

// A lock file dated ahead of the file server's clock (a year on, here) is
// held until this copy has seen it unchanged for 30 seconds on its own
// clock; a change of its text or time starts the count again.
TEST(LockFile, ALockDatedAheadIsTakenOnceSeenUnchangedForTheStalePeriod) {
  using namespace std::chrono_literals;
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  LeaveLockFile(file, -24h * 365);
  testing::FakeDesk desk;
  EXPECT_FALSE(LockFile(file, desk).Acquire());  // seen for 5 s
  desk.passed += 20s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "taken after 25 s";
  LeaveLockFile(file, -24h * 366, "user someone\nhost desk2\npid 4242\ntime 2027-12-13T09:05:07Z\n");
  desk.passed += 6s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "a lock that changed was taken";
  desk.passed += 29s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "taken 29 s after it changed";
  desk.passed += 2s;
  LockFile lock(file, desk);
  EXPECT_TRUE(lock.TryAcquire()) << "still held 31 s after it changed";
  EXPECT_TRUE(LockIsOurs(file));
}

// A lock file of this machine names its process and when it started: the
// same id running another program now leaves the lock to be taken over. A
// process of the other system on the machine (Linux's beside Wine's
// Windows programs) is not judged by this system's process ids.
TEST(LockFile, AProcessIdNowAnotherProgramsHoldsNothing) {
  const std::string pid = std::to_string(ProcessId());
  const std::string start = ProcessStartOf(ProcessId());
  ASSERT_FALSE(start.empty());
  const std::string otherSystem = start.rfind("linux/", 0) == 0 ? "windows/1" : "linux/b00t/1";
  const std::string nobody = "2147483000";  // an id no process has
  struct Case {
    const char* name;
    std::string pidAndStart;
    bool taken;
  };
  for (const Case& c : {Case{"the process that made it", pid + "\nstart " + start, false},
                        Case{"its id, now another program's", pid + "\nstart " + start + "1", true},
                        Case{"no start named (an older lock file)", pid, false},
                        Case{"a process that is gone", nobody + "\nstart " + start, true},
                        Case{"the other system's process", nobody + "\nstart " + otherSystem, false}}) {
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    LeaveLockFile(file, std::chrono::seconds(0), "user someone\nhost desk1\npid " + c.pidAndStart + "\n");
    testing::FakeDesk desk;
    EXPECT_EQ(LockFile(file, desk).TryAcquire(), c.taken) << c.name;
  }
  // Its own lock file names it so.
  TempFolder dir;
  testing::FakeDesk desk;
  LockFile lock(dir / "memo.txt", desk);
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_NE(ReadBytes(lock.LockPath()).find("\npid " + pid + "\nstart " + start + "\n"), std::string::npos)
      << ReadBytes(lock.LockPath());
}

// A copy that could make no lock file holds the file's own lock: a copy
// that made its lock file waits for it too.
TEST(LockFile, TheFilesOwnLockOfACopyWithoutALockFileIsWaitedFor) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  WriteBytes(file, "old");
  FileHandle other;
  ASSERT_EQ(OpenForReading(file, Links::kFollowed, other), Outcome::kDone);
  ASSERT_EQ(LockExclusively(other), LockOutcome::kLocked);
  testing::FakeDesk desk;
  LockFile lock(file, desk);
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(std::filesystem::exists(testing::FromPathText(lock.LockPath()))) << "the lock file stayed";
  other.Close();
  EXPECT_TRUE(lock.Acquire());
}

}  // namespace
}  // namespace mivona
