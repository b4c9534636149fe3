// The lock file on Linux: links, folders and other users' files under its name, processes that are
// gone, copies racing for a stale lock (one with every file call slowed, through a preloaded
// library), and two users in a folder where no lock file can be made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/slot_commands.h"
#include "fakes/fake_desk.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/file_io.h"
#include "files/history_file.h"
#include "files/lock_file.h"
#include "files/memo_file.h"
#include "files/session.h"
#include "support/test_support.h"
#include "support/test_support_posix.h"
#include "unit/drivers_posix.h"
#include "unit/files_test_support.h"

namespace mivona {
namespace {

namespace fs = std::filesystem;
using testing::ExitCodeOf;
using testing::FakeDesk;
using testing::FakeDialogs;
using testing::FilesIn;
using testing::InChild;
using testing::PadWithHistory;
using testing::ReadBytes;
using testing::StartDriver;
using testing::TempFolder;
using testing::U16;
using testing::UidOf;
using testing::WriteBytes;
std::string LockText(const std::string& host, long pid) {
  return "user someone\nhost " + host + "\npid " + std::to_string(pid) + "\ntime 2026-12-13T09:05:07Z\n";
}

// A process id that no process has: a child that has ended and been reaped.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LockFile, TakenReleasedAndHeld) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  EXPECT_EQ(LockFile::LockPathOf(file), dir / ".Mivona.dat.mivona-lock");
  FakeDesk here;
  {
    LockFile first(file, here);
    ASSERT_TRUE(first.TryAcquire());
    const std::string owner = ReadBytes(first.LockPath());
    EXPECT_NE(owner.find("host desk1\n"), std::string::npos) << owner;
    EXPECT_NE(owner.find("pid " + std::to_string(getpid()) + "\n"), std::string::npos) << owner;
    // A copy on another machine sees it as held while it is fresh, and
    // gives up after five seconds of waiting.
    FakeDesk there;
    there.host = "desk2";
    LockFile second(file, there);
    EXPECT_FALSE(second.Acquire());
    EXPECT_EQ(there.slept, std::chrono::milliseconds(5000));
    EXPECT_TRUE(std::filesystem::exists(first.LockPath()));
  }
  EXPECT_FALSE(std::filesystem::exists(LockFile::LockPathOf(file))) << "released, the lock file goes";
}

TEST(LockFile, StaleLocksAreTakenOverAndFreshOnesWaitedFor) {
  struct Case {
    const char* name;
    std::string owner;         // the lock file's text
    std::chrono::seconds age;  // by its time, as the file system gave it
    bool taken;
  };
  const pid_t gone = GonePid();
  for (const Case& c : {
           Case{"this host, the process is running", LockText("desk1", getpid()), std::chrono::seconds(0),
                false},
           Case{"this host, the process is gone", LockText("desk1", gone), std::chrono::seconds(0), true},
           Case{"another host, fresh", LockText("desk2", gone), std::chrono::seconds(29), false},
           Case{"another host, older than 30 s", LockText("desk2", getpid()), std::chrono::seconds(31), true},
           Case{"being written, fresh", "", std::chrono::seconds(0), false},
           Case{"being written, older than 30 s", "", std::chrono::seconds(31), true},
       }) {
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    WriteBytes(LockFile::LockPathOf(file), c.owner);
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - c.age.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, LockFile::LockPathOf(file).c_str(), times, 0), 0);
    FakeDesk here;
    LockFile lock(file, here);
    EXPECT_EQ(lock.TryAcquire(), c.taken) << c.name;
    const std::string now = ReadBytes(lock.LockPath());
    EXPECT_TRUE(c.taken ? now.find("host desk1") != std::string::npos : now == c.owner)
        << c.name << ": " << now;
  }
}

TEST(LockFile, ALinkOrAFolderIsHeldAndLeftAlone) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  const std::string lockPath = LockFile::LockPathOf(file);
  // Links and folders are held however old, and however long they are
  // seen: nothing can tell whose they are.
  FakeDesk stale;
  const auto heldAfterAMinute = [&] {
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, lockPath.c_str(), old, AT_SYMLINK_NOFOLLOW);
    EXPECT_FALSE(LockFile(file, stale).TryAcquire());
    stale.passed += std::chrono::minutes(1);
    EXPECT_FALSE(LockFile(file, stale).TryAcquire());
  };
  WriteBytes(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", lockPath);
  heldAfterAMinute();
  EXPECT_TRUE(std::filesystem::is_symlink(lockPath));
  EXPECT_EQ(ReadBytes(dir / "target"), "kept");
  std::filesystem::remove(lockPath);
  std::filesystem::create_directory(lockPath);
  heldAfterAMinute();
  EXPECT_TRUE(std::filesystem::is_directory(lockPath));
}

TEST(LockFile, AnotherUsersFreshLockIsHeldAndLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  const std::string lockPath = LockFile::LockPathOf(file);
  WriteBytes(lockPath, LockText("desk9", getpid()));
  ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
  FakeDesk fresh;
  EXPECT_FALSE(LockFile(file, fresh).TryAcquire());
  struct stat st {};
  ASSERT_EQ(::lstat(lockPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

// Copies that find the same stale lock at the same moment: exactly one of
// them takes it over, round after round.
TEST(LockFile, ExactlyOneOfTheCopiesRacingForAStaleLockTakesIt) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  const std::string lockPath = LockFile::LockPathOf(file);
  constexpr int kCopies = 6;
  for (int round = 0; round < 300; ++round) {
    WriteBytes(lockPath, "user someone\nhost elsewhere\npid 1\ntime 2026-12-13T09:05:07Z\n");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lockPath.c_str(), old, 0), 0);
    int go[2], results[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t copies[kCopies];
    for (pid_t& copy : copies) {
      copy = fork();
      ASSERT_GE(copy, 0);
      if (copy == 0) {
        ::close(go[1]);
        ::close(done[1]);
        char byte;
        if (::read(go[0], &byte, 1) != 0) _exit(4);
        LockFile lock(file);
        byte = lock.TryAcquire() ? 'W' : 'L';
        if (::write(results[1], &byte, 1) != 1) _exit(5);
        // The lock is held until every copy has tried.
        if (::read(done[0], &byte, 1) != 0) _exit(4);
        lock.Release();
        _exit(0);
      }
    }
    ::close(go[0]);
    ::close(go[1]);
    ::close(results[1]);
    ::close(done[0]);
    int winners = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
      char byte = 0;
      ASSERT_EQ(::read(results[0], &byte, 1), 1);
      winners += byte == 'W';
    }
    ::close(done[1]);
    ::close(results[0]);
    for (const pid_t copy : copies) waitpid(copy, nullptr, 0);
    ASSERT_EQ(winners, 1) << "round " << round;
    ASSERT_FALSE(fs::exists(lockPath)) << "round " << round << ": the winner's lock file stayed";
    ASSERT_EQ(FilesIn(dir.path()), 0u) << "round " << round;
  }
}

// A stale lock taken over by a copy whose every file call is slow, while
// other copies come for it at a moment of its takeover that each round
// picks at random: never do two hold it at once, and nothing is left
// behind. Rounds: MIVONA_SLOW_TAKEOVER_ROUNDS (3; scripts/lock-race runs
// more).
TEST(LockFile, ATakeoverIsOneCopysEvenWhenEveryFileCallOfOneIsSlow) {
  const char* asked = std::getenv("MIVONA_SLOW_TAKEOVER_ROUNDS");
  const int rounds = asked ? std::atoi(asked) : 3;
  std::mt19937 rng(std::random_device{}());
  // Long enough that a copy which took the lock from under another still
  // holds it when the slow one has made its own.
  const std::string kHold = "600";
  int allHeld = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto later = std::chrono::milliseconds(rng() % 300);
    const std::string where = "round " + std::to_string(round) + ", the others " +
                              std::to_string(later.count()) + " ms into the takeover";
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string file = dir / "Mivona.dat";
    const std::string lockPath = LockFile::LockPathOf(file);
    WriteBytes(lockPath, "user someone\nhost elsewhere\npid 1\ntime 2026-12-13T09:05:07Z\n");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lockPath.c_str(), old, 0), 0);
    std::vector<pid_t> takers{
        StartDriver(MIVONA_LOCK_TAKER, {file, kHold}, {{"MIVONA_SLOW_FILE_CALLS_MS", "40"}}, false)};
    // The others come while the slow one is taking the stale lock over.
    const std::string taking = OwnNameBeside(file, "break");
    bool begun = false;
    for (int wait = 0; wait < 10000 && !(begun = fs::exists(taking)); ++wait) ::usleep(1000);
    std::this_thread::sleep_for(later);
    for (int copy = 0; copy < 3; ++copy)
      takers.push_back(StartDriver(MIVONA_LOCK_TAKER, {file, kHold}, {}, false));
    int held = 0;
    for (const pid_t taker : takers) {
      const int code = ExitCodeOf(taker);
      ASSERT_NE(code, 2) << where << ": two copies held the lock at once";
      ASSERT_LE(code, 1) << where;
      held += code == 0;
    }
    ASSERT_TRUE(begun) << where << ": the slow copy's takeover was never seen";
    EXPECT_GE(held, 1) << where;
    allHeld += held == 4;
    EXPECT_EQ(FilesIn(dir.path()), 0u) << where << ": left behind";
  }
  std::printf("%d rounds: every copy held the lock in turn in %d\n", rounds, allHeld);
}

// A folder that takes no new file (mode 0555) with a history file everyone
// may write: no lock file can be made there, so each write holds the file's
// own lock. Two users (two processes of one where the tests do not run as
// root) end at the same moment, round after round: every phrase stays.
TEST(LockFile, WithoutALockFileTwoUsersEndingAtOnceKeepEveryPhrase) {
  constexpr int kRounds = 200;
  const bool root = geteuid() == 0;
  const uid_t users[2] = {root ? UidOf("nobody") : geteuid(), root ? UidOf("daemon") : geteuid()};
  ASSERT_TRUE(users[0] && users[1]);
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  WriteBytes(file, ",\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  ::chmod(file.c_str(), 0666);
  ::chmod(dir.path().c_str(), 0555);
  std::vector<std::u16string> expected;
  for (int round = 0; round < kRounds; ++round) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t copies[2];
    for (int copy = 0; copy < 2; ++copy) {
      copies[copy] = fork();
      ASSERT_GE(copies[copy], 0);
      if (copies[copy] == 0) {
        ::close(go[1]);
        if (root && (setgid(users[copy]) != 0 || setuid(users[copy]) != 0)) _exit(3);
        MemoPad pad;
        HistoryFile history{file};
        if (LoadPhraseHistory(pad, history) != HistoryLoad::kLoaded) _exit(4);
        const std::u16string phrase = (copy ? u"B" : u"A") + U16(std::to_string(round));
        pad.slot(kWho).SetText(phrase);
        RecordInHistory(pad.slot(kWho), pad.historyKeeps);
        pad.unwrittenPhrases.Add({kWho, phrase});
        char byte;
        if (::read(go[0], &byte, 1) != 0) _exit(5);
        _exit(SavePhraseHistory(pad, history) ? 0 : 1);
      }
    }
    ::close(go[0]);
    ::close(go[1]);  // both end now
    for (const pid_t copy : copies) ASSERT_EQ(ExitCodeOf(copy), 0) << "round " << round << ": a save failed";
    expected.push_back(u"A" + U16(std::to_string(round)));
    expected.push_back(u"B" + U16(std::to_string(round)));
  }
  std::vector<std::u16string> kept = ParsePhraseHistory(ReadBytes(file))[kWho];
  std::sort(kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept.size(), expected.size());
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  ::chmod(dir.path().c_str(), 0700);
}

// Another user's stale lock file in a sticky folder, which this user may
// not remove: the write fails at once, and its box says whose it is. Where
// the folder lets the user remove it, it is taken over.
TEST(LockFile, AnotherUsersStaleLockThatMayNotBeRemovedIsNamedInTheErrorBox) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const uid_t daemon = UidOf("daemon");
  ASSERT_TRUE(daemon);
  for (const bool sticky : {true, false}) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), sticky ? 01777 : 0777);
    for (const char* name : {"memo.txt", "Mivona.dat"}) {
      const std::string lockPath = LockFile::LockPathOf(dir / name);
      WriteBytes(lockPath, "user tanaka\nhost DESK2\npid 77\ntime 2026-12-13T09:05:07Z\n");
      ASSERT_EQ(::chown(lockPath.c_str(), daemon, daemon), 0);
      const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, lockPath.c_str(), old, 0), 0);
    }
    InChild(
        [&] {
          MemoPad pad;
          pad.SetFilePathText(U16(dir / "memo.txt"));
          pad.memo.Set(u"new");
          FakeDialogs answers(kYes);
          testing::FakeFileBrowser browser;
          testing::FakeDesk desk;
          MemoStamps stamps;
          SaveMemoFile(pad, answers, browser, stamps, desk);
          const std::vector<FakeDialogs::Shown>& shown = answers.shown;
          const testing::ScopedCurrentFolder inDir(dir.path());
          MemoPad histories = PadWithHistory(3, u"新");
          FakeDialogs dialogs(kYes);
          Session run(histories, dialogs, "");
          const bool ended = run.RequestExit() == Session::Exit::kEnding;
          if (!sticky) {
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_TRUE(ended);
            return;
          }
          EXPECT_EQ(desk.slept.count(), 0) << "it waited";
          const std::u16string line =
              u"\nユーザー「tanaka」がコンピューター「DESK2」で残したロックファイル（.memo.txt.mivona-"
              u"lock）を削除できません。";
          ASSERT_EQ(shown.size(), 2u);
          EXPECT_EQ(shown[1],
                    (FakeDialogs::Shown{u"ファイルを書き込めませんでした。" + line, 16, u"書き込みエラー"}));
          EXPECT_FALSE(ended);
          ASSERT_EQ(dialogs.shown.size(), 2u);
          EXPECT_EQ(dialogs.shown[1].text,
                    u"終了できません。\nユーザー「tanaka」がコンピューター「DESK2」で残したロックファイル（."
                    u"Mivona.dat.mivona-lock）を削除できません。");
        },
        true);
    EXPECT_EQ(fs::exists(dir / ".memo.txt.mivona-lock"), sticky);
    EXPECT_EQ(ReadBytes(dir / "memo.txt"), sticky ? "" : "new\r\n");
  }
}

}  // namespace
}  // namespace mivona
