// Faults from outside: full disks, write errors, missing permissions, a kill
// in the middle of a save, and files that are not what they should be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/cp932.h"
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
using testing::FakeDialogs;
using testing::FilesIn;
using testing::InChild;
using testing::PadWithHistory;
using testing::ReadBytes;
using testing::SaveHistoriesTo;
using testing::StartDriver;
using testing::TempFolder;
using testing::U16;
using testing::UidOf;
using testing::WriteBytes;

// ファイルを保存 with memo as the memo and path as the path, answered Yes:
// the boxes it showed.
std::vector<FakeDialogs::Shown> SaveMemoThroughTheCommand(const std::string& path,
                                                          const std::u16string& memo) {
  MemoPad pad;
  pad.SetFilePathText(U16(path));
  pad.memo.Set(memo);
  FakeDialogs dialogs(kYes);
  testing::FakeFileBrowser browser;
  MemoStamps stamps;
  SaveMemoFile(pad, dialogs, browser, stamps);
  return dialogs.shown;
}

// A memo far larger than the space or the size limit it is saved into.
std::u16string BigMemo() {
  std::u16string memo;
  for (int i = 0; i < 20000; ++i) memo += u"電話がありました。折り返しお願いします。\r\n";
  return memo;
}

// Saving the memo and the histories where they cannot be written whole.
void ExpectSavesFailCleanly(const fs::path& dir) {
  WriteBytes((dir / "memo.txt").string(), "old memo");
  WriteBytes((dir / "Mivona.dat").string(), "old history");
  const std::size_t before = FilesIn(dir);

  const std::vector<FakeDialogs::Shown> shown =
      SaveMemoThroughTheCommand((dir / "memo.txt").string(), BigMemo());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
  EXPECT_EQ(ReadBytes((dir / "memo.txt").string()), "old memo");

  MemoPad histories = PadWithHistory(5000, u"新");
  EXPECT_FALSE(SaveHistoriesTo(histories, (dir / "Mivona.dat").string()));
  EXPECT_EQ(ReadBytes((dir / "Mivona.dat").string()), "old history");
  EXPECT_EQ(FilesIn(dir), before) << "a temporary file was left behind";
}

TEST(Faults, FullDisk) {
  TempFolder dir;
  const testing::ScopedMount small("mivona-test", dir.path(), "tmpfs", "size=64k");
  if (!small.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  ExpectSavesFailCleanly(dir.path());
}

TEST(Faults, WriteErrorAtAFileSizeLimit) {
  TempFolder dir;
  InChild(
      [&] {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        ExpectSavesFailCleanly(dir.path());
      },
      false);
}

TEST(Faults, FolderWithoutWritePermission) {
  TempFolder dir;
  WriteBytes(dir / "memo.txt", "old memo");
  WriteBytes(dir / "Mivona.dat", "old history");
  // Nor may the files be written, by whoever runs the tests.
  for (const char* name : {"memo.txt", "Mivona.dat"}) ::chmod((dir / name).c_str(), 0444);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  InChild(
      [&] {
        const std::vector<FakeDialogs::Shown> shown = SaveMemoThroughTheCommand(dir / "memo.txt", u"new");
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].title, u"書き込みエラー");
        MemoPad histories = PadWithHistory(10, u"新");
        EXPECT_FALSE(SaveHistoriesTo(histories, dir / "Mivona.dat"));
      },
      true);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "old memo");
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"), "old history");
  fs::permissions(dir.path(), fs::perms::owner_all);
}

// Saves as the user nobody where a new file beside the old one would not be
// the same file: it must be written in place, keeping its owner, group,
// mode and links.
TEST(Faults, SavesKeepOwnerGroupAndModeWhereNoReplacementCould) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
  };
  for (const Case& c : {
           // nobody may write the file through its group, but a new file would be nobody's own
           Case{"owned by another user", 0777, 0, nobody->pw_gid, 0664},
           // a folder that takes no new file, with a file nobody may write
           Case{"folder without write permission", 0755, nobody->pw_uid, nobody->pw_gid, 0640},
       }) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), c.folderMode);
    const std::string path = dir / "memo.txt";
    WriteBytes(path, "old memo that is longer than the new one");
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileGroup), 0);
    ::chmod(path.c_str(), c.fileMode);
    struct stat before {};
    ::stat(path.c_str(), &before);
    InChild(
        [&] {
          const std::vector<FakeDialogs::Shown> shown = SaveMemoThroughTheCommand(path, u"新しいメモ");
          EXPECT_EQ(shown.size(), 1u) << c.name << ": a failure box was shown";
        },
        true);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(ReadBytes(path), "\x90\x56\x82\xB5\x82\xA2\x83\x81\x83\x82\r\n") << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_uid, c.fileOwner) << c.name;
    EXPECT_EQ(after.st_gid, c.fileGroup) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.fileMode) << c.name;
    EXPECT_EQ(FilesIn(dir.path()), 1u) << c.name;
  }
}

TEST(Faults, AReplacementTakesTheOldFilesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempFolder dir;
  const std::string path = dir / "Mivona.dat";
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ::chmod(path.c_str(), 0600);
  MemoPad pad = PadWithHistory(3, u"新");
  ASSERT_TRUE(SaveHistoriesTo(pad, path));
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(after.st_uid, nobody->pw_uid);
  EXPECT_EQ(after.st_gid, nobody->pw_gid);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadBytes(path), FormatPhraseHistory(pad));
}

TEST(Faults, KilledWhileSavingLeavesTheOldFileOrTheNewOne) {
  TempFolder dir;
  const std::string path = dir / "Mivona.dat";
  MemoPad first = PadWithHistory(20000, u"旧");
  MemoPad second = PadWithHistory(20000, u"新");
  const std::string firstBytes = FormatPhraseHistory(first);
  const std::string secondBytes = FormatPhraseHistory(second);
  // Kills land anywhere within about four saves, however fast this build
  // and this machine are: a save is timed here first, warm.
  ASSERT_TRUE(SaveHistoriesTo(first, path));
  std::vector<long long> saves;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SaveHistoriesTo(first, path));
    saves.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(saves.begin(), saves.end());
  const auto killWindow = static_cast<unsigned>(std::max<long long>(1000, saves[1] * 4));

  // Under AddressSanitizer each save and each forked copy is some twenty
  // times slower: a quarter of the kills still lands all over a save.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kKills = 50;
#else
  constexpr int kKills = 200;
#endif
  std::mt19937 rng(20261213);
  int sawFirst = 0, sawSecond = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) SaveHistoriesTo(i % 2 ? first : second, path);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % killWindow));
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::string now = ReadBytes(path);
    ASSERT_TRUE(now == firstBytes || now == secondBytes) << "kill " << kill << ": " << now.size() << " bytes";
    (now == firstBytes ? sawFirst : sawSecond)++;
  }
  // A killed save leaves its temporary file, which never takes the file's
  // name; the next save removes it.
  ASSERT_TRUE(SaveHistoriesTo(first, path));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  std::printf("after %d kills: %d times the one file, %d times the other\n", kKills, sawFirst, sawSecond);
  EXPECT_GT(sawFirst, 0);
  EXPECT_GT(sawSecond, 0);
}

// Fills the file system that holds dir until it takes no more.
void FillUp(const fs::path& dir) {
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

// A file with a second name, rewritten in place by a user who may write it
// (as another user where the tests run as root): it grows, shrinks or
// keeps its size under a file size limit below its old size, between the
// two sizes or above both, and on a full file system. Each save leaves the
// whole new text where it fits and the whole old text where it does not,
// under both names.
TEST(Faults, AnInPlaceSaveLeavesTheWholeNewTextOrTheWholeOld) {
  const passwd* nobody = getpwnam("nobody");
  struct Case {
    const char* name;
    std::size_t newSize;
    rlim_t limit;  // 0: none, on a full file system of 64 KiB instead
  };
  const std::string old(8000, 'o');
  std::vector<Case> cases;
  for (const auto& [change, newSize] :
       {std::pair<const char*, std::size_t>{"grows", 12000}, {"shrinks", 6000}, {"keeps its size", 8000}}) {
    cases.push_back({change, newSize, 4096});  // below the old size
    if (newSize != old.size()) cases.push_back({change, newSize, (old.size() + newSize) / 2});
    cases.push_back({change, newSize, 16384});  // above both
    cases.push_back({change, newSize, 0});
  }
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.name) + (c.limit ? ", limit " + std::to_string(c.limit) : ", full disk");
    TempFolder dir;
    const testing::ScopedMount small("mivona-test", dir.path(), "tmpfs", "size=64k");
    if (!c.limit && !small.mounted()) {
      std::printf("%s skipped: mounting a small file system needs root\n", name.c_str());
      continue;
    }
    ::chmod(dir.path().c_str(), 0777);
    WriteBytes(dir / "memo.txt", old);
    fs::create_hard_link(dir / "memo.txt", dir / "other.txt");
    if (nobody && geteuid() == 0) {
      ASSERT_EQ(::chown((dir / "memo.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    if (!c.limit) FillUp(dir.path());
    const std::string newText(c.newSize, 'n');
    const bool fits = c.limit ? c.newSize <= c.limit : c.newSize <= old.size();
    InChild(
        [&] {
          signal(SIGXFSZ, SIG_IGN);  // as the program does
          if (c.limit) {
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
          }
          EXPECT_EQ(SaveFile(dir / "memo.txt", newText), fits) << name;
        },
        true);
    for (const char* file : {"memo.txt", "other.txt"}) {
      const std::string now = ReadBytes(dir / file);
      EXPECT_TRUE(now == (fits ? newText : old))
          << name << ": " << file << " holds " << now.size() << " bytes, "
          << std::count(now.begin(), now.end(), 'n') << " of them new";
    }
    EXPECT_EQ(FilesIn(dir.path()), c.limit ? 2u : 3u) << name;
  }
}

// A write in place that fails part-way, all checks passed (a disk error):
// the old bytes go back before the save fails.
TEST(Faults, AnInPlaceWriteThatFailsPartWayPutsTheOldTextBack) {
  const std::string old(8000, 'o');
  for (const std::size_t newSize : {12000, 6000, 8000}) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);
    WriteBytes(dir / "memo.txt", old);
    fs::create_hard_link(dir / "memo.txt", dir / "other.txt");
    ::chmod((dir / "memo.txt").c_str(), 0666);
    WriteBytes(dir / "new", std::string(newSize, 'n'));
    const pid_t saver = StartDriver(MIVONA_SAVE_FILE, {dir / "memo.txt", dir / "new"},
                                    {{"MIVONA_FAIL_WRITE_AT", std::to_string(newSize / 2)}}, true);
    EXPECT_EQ(ExitCodeOf(saver), 1) << newSize << " bytes: the save did not fail";
    for (const char* file : {"memo.txt", "other.txt"}) {
      const std::string now = ReadBytes(dir / file);
      EXPECT_TRUE(now == old) << newSize << " bytes: " << file << " holds " << now.size() << " bytes, "
                              << std::count(now.begin(), now.end(), 'n') << " of them new";
    }
  }
}

// A file that opening for writing refuses to this user is not replaced,
// even where the folder would let a new file take its name.
TEST(Faults, AFileTheUserCannotWriteIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* name;
    bool asNobody;  // else as root, who may open any file for writing
    bool saved;
  };
  for (const Case& c : {Case{"nobody", true, false}, Case{"root", false, true}}) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);
    for (const char* name : {"memo.txt", "Mivona.dat"}) {
      WriteBytes(dir / name, "old");
      ASSERT_EQ(::chown((dir / name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ::chmod((dir / name).c_str(), 0444);
    }
    struct stat before {};
    ::stat((dir / "memo.txt").c_str(), &before);
    MemoPad histories = PadWithHistory(3, u"新");
    InChild(
        [&] {
          const std::vector<FakeDialogs::Shown> shown = SaveMemoThroughTheCommand(dir / "memo.txt", u"new");
          if (c.saved) {
            EXPECT_EQ(shown.size(), 1u) << c.name;
          } else {
            ASSERT_EQ(shown.size(), 2u) << c.name;
            EXPECT_EQ(shown[1],
                      (FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
          }
          EXPECT_EQ(SaveHistoriesTo(histories, dir / "Mivona.dat"), c.saved) << c.name;
        },
        c.asNobody);
    EXPECT_EQ(ReadBytes(dir / "memo.txt"), c.saved ? "new\r\n" : "old") << c.name;
    EXPECT_EQ(ReadBytes(dir / "Mivona.dat"), c.saved ? FormatPhraseHistory(histories) : "old") << c.name;
    for (const char* name : {"memo.txt", "Mivona.dat"}) {
      struct stat st {};
      ::stat((dir / name).c_str(), &st);
      EXPECT_EQ(st.st_mode & 07777, 0444u) << c.name << " " << name;
      EXPECT_EQ(st.st_uid, nobody->pw_uid) << c.name << " " << name;
      if (!c.saved && std::string(name) == "memo.txt") {
        EXPECT_EQ(st.st_ino, before.st_ino) << c.name;
      }
    }
    EXPECT_EQ(FilesIn(dir.path()), 2u) << c.name;
  }
}

// Two programs closing in one folder at once both write the histories.
TEST(Faults, TwoSavesOfOneFileAtOnceBothSucceed) {
  TempFolder dir;
  const std::string path = dir / "Mivona.dat";
  const std::string texts[2] = {std::string(20000, 'a'), std::string(30000, 'b')};
  WriteBytes(path, texts[0]);
  pid_t savers[2];
  for (int i = 0; i < 2; ++i) {
    savers[i] = fork();
    ASSERT_GE(savers[i], 0);
    if (savers[i] == 0) {
      int failed = 0;
      for (int save = 0; save < 1000; ++save) failed += !SaveFile(path, texts[i]);
      if (failed) std::fprintf(stderr, "saver %d: %d saves failed\n", i, failed);
      _exit(failed ? 1 : 0);
    }
  }
  int running = 2, reads = 0;
  while (running > 0) {
    const std::string now = ReadBytes(path);
    ++reads;
    ASSERT_TRUE(now == texts[0] || now == texts[1]) << "read " << reads << ": " << now.size() << " bytes";
    for (pid_t& saver : savers) {
      int status = 0;
      if (saver > 0 && waitpid(saver, &status, WNOHANG) == saver) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        saver = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// An attribute the user may read but not set, as the security ones that
// only an administrator sets: a new file could not take it, so the file is
// written in place.
TEST(Faults, AnAttributeANewFileCouldNotTakeKeepsTheFileInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempFolder dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string label = "kept";
  if (::setxattr(path.c_str(), "security.mivona", label.data(), label.size(), 0) != 0)
    GTEST_SKIP() << "no security attributes on this file system";
  struct stat before {};
  ::stat(path.c_str(), &before);
  InChild([&] { EXPECT_TRUE(SaveFile(path, "new")); }, true);
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced without its attribute";
  char value[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "security.mivona", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), label);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// Another user's links in a sticky, world-writable folder lead nowhere the
// user did not choose; links the user or the folder's owner made are followed.
TEST(Faults, LinksOfOtherUsersInAStickyFolderAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const uid_t nobody = UidOf("nobody"), daemon = UidOf("daemon");
  ASSERT_TRUE(nobody && daemon);
  struct Case {
    const char* name;
    uid_t linkOwner;
    bool followed;
  };
  for (const Case& c :
       {Case{"another user's links", daemon, false}, Case{"the user's own links", nobody, true},
        Case{"the folder owner's links", 0, true}}) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_directory(shared / "victim");
    ASSERT_EQ(::chown((shared / "victim").c_str(), nobody, nobody), 0);
    ::chmod((shared / "victim").c_str(), 0700);
    WriteBytes((shared / "victim/secret.txt").string(), "secret");
    ASSERT_EQ(::chown((shared / "victim/secret.txt").c_str(), nobody, nobody), 0);
    fs::create_symlink("victim/secret.txt", shared / "note.txt");
    fs::create_symlink("victim/created.txt", shared / "Mivona.dat");
    for (const char* link : {"note.txt", "Mivona.dat"})
      ASSERT_EQ(::lchown((shared / link).c_str(), c.linkOwner, c.linkOwner), 0);
    MemoPad histories = PadWithHistory(3, u"新");
    InChild(
        [&] {
          const std::vector<FakeDialogs::Shown> shown =
              SaveMemoThroughTheCommand((shared / "note.txt").string(), u"new");
          if (c.followed) {
            EXPECT_EQ(shown.size(), 1u) << c.name;
          } else {
            ASSERT_EQ(shown.size(), 2u) << c.name;
            EXPECT_EQ(shown[1].text, u"ファイルを書き込めませんでした。") << c.name;
          }
          EXPECT_EQ(SaveHistoriesTo(histories, (shared / "Mivona.dat").string()), c.followed) << c.name;
        },
        true);
    EXPECT_EQ(ReadBytes((shared / "victim/secret.txt").string()), c.followed ? "new\r\n" : "secret")
        << c.name;
    EXPECT_EQ(fs::exists(shared / "victim/created.txt"), c.followed) << c.name;
    EXPECT_TRUE(fs::is_symlink(shared / "note.txt") && fs::is_symlink(shared / "Mivona.dat")) << c.name;
    EXPECT_EQ(FilesIn(shared), 3u) << c.name;
  }
}

// Temporary files left by killed saves are removed only when they are the
// user's own, even where the folder would let the user remove any.
TEST(Faults, OnlyTheUsersOwnLeftoversAreRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root to make";
  const uid_t nobody = UidOf("nobody"), daemon = UidOf("daemon");
  ASSERT_TRUE(nobody && daemon);
  const std::vector<std::pair<std::string, uid_t>> leftovers{{".note.txt.mivona-AAAAAA", daemon},
                                                             {".note.txt.mivona-BBBBBB", nobody},
                                                             {".note.txt.mivona-CCCCCC", 0}};
  for (const bool asNobody : {true, false}) {
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);
    for (const auto& [name, owner] : leftovers) {
      WriteBytes(dir / name, "x");
      ASSERT_EQ(::chown((dir / name).c_str(), owner, owner), 0);
      ::chmod((dir / name).c_str(), 0644);
    }
    InChild([&] { EXPECT_TRUE(SaveFile(dir / "note.txt", "new")); }, asNobody);
    const uid_t saver = asNobody ? nobody : 0;
    for (const auto& [name, owner] : leftovers)
      EXPECT_EQ(fs::exists(dir / name), owner != saver)
          << name << (asNobody ? " saved by nobody" : " by root");
    EXPECT_TRUE(fs::exists(dir / "note.txt"));
  }
}

TEST(Faults, MemoPathsThatAreNoFileToReadFailAtOnce) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  fs::create_symlink(dir / "gone.txt", dir / "dangling.txt");
  WriteBytes(dir / "secret.txt", "secret");
  fs::permissions(dir / "secret.txt", fs::perms::owner_write);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  for (const std::string& path : {dir / "fifo", std::string("/dev/zero"), std::string("/dev/urandom"),
                                  dir.path().string(), dir / "dangling.txt", dir / "secret.txt"}) {
    InChild(
        [&] {
          MemoPad pad;
          pad.memo.Set(u"unsaved\r\n");
          pad.SetFilePathText(U16(path));
          FakeDialogs dialogs(kYes);
          MemoStamps stamps;
          OpenMemoFile(pad, dialogs, stamps);
          EXPECT_EQ(pad.memo.Text(), u"unsaved\r\n") << path;
          ASSERT_EQ(dialogs.shown.size(), 2u) << path;
          EXPECT_EQ(dialogs.shown[1].title, u"読み込みエラー") << path;
        },
        true, 1);  // the read failure box within a second
  }
}

TEST(Faults, HostileFilesReadWithoutACrash) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t historyEntries;  // in all seven lists
    std::size_t memoLines;
  };
  std::string separators;
  for (int i = 0; i < 100000; ++i) separators += ",\r\n";
  const std::string longLine(50u << 20, 'x');
  for (const Case& c : {Case{"nul", std::string("a\0b\r\n\0\r\n", 7), 2, 2},
                        Case{"invalid", "\x81\xFF\x80\xA0\xFD\r\n\x82", 2, 2},
                        Case{"lone-line-ends", "a\rb\nc\r\r\n\n", 5, 5},
                        Case{"separators", separators + "x", 0, 100001}, Case{"long-line", longLine, 1, 1}}) {
    WriteBytes(dir / "file", c.bytes);
    MemoPad pad;
    HistoryFile history{dir / "file"};
    ASSERT_EQ(LoadPhraseHistory(pad, history), HistoryLoad::kLoaded) << c.name;
    std::size_t entries = 0;
    for (const auto& slot : pad.slots) entries += slot.EntryCount();
    EXPECT_EQ(entries, c.historyEntries) << c.name;

    pad.SetFilePathText(U16(dir / "file"));
    FakeDialogs dialogs(kYes);
    MemoStamps stamps;
    OpenMemoFile(pad, dialogs, stamps);
    EXPECT_EQ(dialogs.shown.size(), 1u) << c.name;
    std::size_t lines = 0;
    for (std::size_t i = 0; i + 1 < pad.memo.Text().size(); ++i) lines += pad.memo.Text()[i] == u'\r';
    EXPECT_EQ(lines, c.memoLines) << c.name;
  }
}

}  // namespace
}  // namespace mivona
