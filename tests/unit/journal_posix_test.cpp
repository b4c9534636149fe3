// The journal's cases that only Linux has: other users, forked copies
// killed by signals, memory limits, small mounts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "files/recovery_journal.h"
#include "files/save_lock.h"
#include "files/start_and_exit.h"
#include "support/test_support.h"
#include "support/test_support_posix.h"
#include "unit/journal_test_support.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::JournalExpected;
using testing::kCannotKeepBox;
using testing::kRestoreQuestion;
using testing::NextStart;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

constexpr uid_t kNobody = 65534;

// A child with a few hundred MB of address space at most, so that a
// journal read whole fails there instead of filling the machine's memory.
void InChild(const std::function<void()>& body, bool asNobody = false) {
  testing::InChild(body, asNobody, 60, std::size_t{256} << 20);
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// All there is to see of a file system entry without opening anything but
// a regular file: kind, mode, owner, links, inode, size, time of change, and
// the contents' first MB or the link's target.
std::string Snapshot(const std::filesystem::path& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return "missing";
  std::ostringstream out;
  out << entry.st_mode << ' ' << entry.st_uid << ' ' << entry.st_nlink << ' ' << entry.st_ino << ' '
      << entry.st_size << ' ' << entry.st_mtim.tv_sec << '.' << entry.st_mtim.tv_nsec << ' ';
  if (S_ISREG(entry.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::string head(1 << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    out << head.substr(0, static_cast<std::size_t>(in.gcount()));
  } else if (S_ISLNK(entry.st_mode)) {
    out << std::filesystem::read_symlink(path).string();
  }
  return out.str();
}

// A journal grown huge behind its records (a damaged disk, a cut-off
// write) gives those records, and is read no further than they go.
TEST_F(NextStart, AHugeJournalGivesItsRecordsAndIsReadNoFurther) {
  const JournalState left{u"メモ", {{kTel, u"内線"}, {kWho, u"田中"}}};
  LeaveJournal(left);
  std::filesystem::resize_file(dir / kJournalFileName, 8ull << 30);  // sparse: no room taken
  InChild([&] {
    const std::uint64_t readBefore = BytesRead();
    MemoPad pad;
    FakeDialogs yes(kYes);
    auto journal = RecoverLastRun(pad, yes);
    const std::uint64_t read = BytesRead() - readBefore;
    ASSERT_TRUE(journal);
    EXPECT_EQ(yes.shown.size(), 1u);
    EXPECT_EQ(pad.memo.Text(), *left.memo);
    EXPECT_EQ(pad.unwrittenPhrases, left.phrases);
    EXPECT_LT(read, 64u * 1024) << "bytes read";
  });
}

// Nothing but a journal of the user's own is ever used: whatever else has
// its name is left as it is, unread, and the user is told once that no
// journal can be kept there. The folder is sticky and open to all, as a
// shared one is.
TEST_F(NextStart, AJournalNotOfTheUsersOwnIsLeftAsItIsAndTheUserIsTold) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  const fs::path journal = dir / kJournalFileName;
  fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
  const JournalState left{u"他人のメモ", {{kWho, u"他人"}}};
  auto writeJournal = [&](const fs::path& path, uid_t owner) {
    WriteBytes(path, FormatJournal(left));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    fs::path other;  // another name the case reaches, to be left as it is too
  };
  const Case cases[] = {
      {"another user's", [&] { writeJournal(journal, kNobody); }, {}},
      {"another user's, huge",
       [&] {
         writeJournal(journal, kNobody);
         fs::resize_file(journal, 8ull << 30);
       },
       {}},
      {"a symbolic link",
       [&] {
         writeJournal(dir / "elsewhere", 0);
         fs::create_symlink(dir / "elsewhere", journal);
       },
       dir / "elsewhere"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }, {}},
      {"a folder", [&] { fs::create_directory(journal); }, {}},
      {"hard-linked",
       [&] {
         writeJournal(journal, 0);
         fs::create_hard_link(journal, dir / "second name");
       },
       dir / "second name"},
      {"mode 0644",
       [&] {
         writeJournal(journal, 0);
         ::chmod(journal.c_str(), 0644);
       },
       {}},
  };
  for (const Case& c : cases) {
    c.make();
    const std::string before = Snapshot(journal), otherBefore = Snapshot(c.other);
    InChild([&] {
      MemoPad pad;
      FakeDialogs dialogs(kYes);
      auto kept = RecoverLastRun(pad, dialogs);
      EXPECT_FALSE(kept) << c.name;
      EXPECT_EQ(dialogs.shown, std::vector<FakeDialogs::Shown>{kCannotKeepBox}) << c.name;
      EXPECT_TRUE(pad.unwrittenPhrases.empty() && pad.slots[kWho].EntryCount() == 0) << c.name;
      EndSession(pad, kept.get(), [] {});
    });
    EXPECT_EQ(Snapshot(journal), before) << c.name;
    EXPECT_EQ(Snapshot(c.other), otherBefore) << c.name;
    fs::remove_all(journal);
    if (!c.other.empty()) fs::remove(c.other);
  }

  // Its owner, starting in the same folder, gets it back as usual.
  writeJournal(journal, kNobody);
  InChild(
      [&] {
        MemoPad pad;
        FakeDialogs dialogs(kYes);
        auto kept = RecoverLastRun(pad, dialogs);
        ASSERT_TRUE(kept);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
        EXPECT_EQ(pad.memo.Text(), *left.memo);
        EXPECT_EQ(pad.unwrittenPhrases, left.phrases);
      },
      true);
}

// A folder where no journal can be made: the user is told, once, and the
// run goes on without one.
TEST(NoJournal, AFolderWithNoRoomForOneIsToldOfOnce) {
  TempFolder dir;
  const testing::ScopedMount full("mivona-test", dir.path(), "tmpfs", "size=64k,nr_inodes=1");
  if (!full.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  MemoPad pad;
  FakeDialogs dialogs;
  auto journal = RecoverLastRun(pad, dialogs, dir / kJournalFileName);
  EXPECT_FALSE(journal);
  EXPECT_EQ(dialogs.shown, std::vector<FakeDialogs::Shown>{kCannotKeepBox});
  EXPECT_FALSE(std::filesystem::exists(dir / kJournalFileName));
}

// A copy killed while another runs in the same folder, one on another
// machine, another one killed: the next start offers each journal that no
// running copy holds, one after another.
class SeveralCopies : public NextStart {
 protected:
  // A copy of the program in a process of its own: it starts, adds a
  // message for caller, types after it and is killed. Returns what its
  // journal held.
  struct Copy {
    pid_t pid;
    int ready;
  };
  Copy Start(const std::u16string& caller) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      MemoPad pad;
      FakeDialogs dialogs(kYes);
      auto journal = RecoverLastRun(pad, dialogs);
      if (!journal || !dialogs.shown.empty()) _exit(2);
      pad.slots[kWho].SetText(caller);
      AddMessage(pad, dialogs);
      pad.memo.Append(caller + u"様、折り返し");
      KeepInJournal(pad, journal.get());
      if (write(pipeEnds[1], "r", 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(pipeEnds[1]);
    char ready = 0;
    EXPECT_EQ(read(pipeEnds[0], &ready, 1), 1) << "the copy for caller did not start";
    close(pipeEnds[0]);
    return {pid, ready};
  }
  static void Kill(const Copy& copy) {
    ::kill(copy.pid, SIGKILL);
    waitpid(copy.pid, nullptr, 0);
  }
  // What the journal numbered number holds now.
  static JournalState Held(int number) {
    return ParseJournal(ReadBytes(JournalName(kJournalFileName, number)));
  }
};

TEST_F(SeveralCopies, TheNextStartOffersEachKilledCopysMemoOneAfterAnother) {
  struct Case {
    std::vector<int> answers;
    bool firstBack, secondBack;
  };
  for (const Case& c : {Case{{kYes, kYes}, true, true}, Case{{kNo, kYes}, false, true},
                        Case{{kYes, kNo}, true, false}, Case{{kNo, kNo}, false, false}}) {
    const std::string name = std::to_string(c.answers[0]) + " " + std::to_string(c.answers[1]);
    const Copy a = Start(u"青木");
    const Copy b = Start(u"馬場");
    const JournalState first = Held(1), second = Held(2);
    ASSERT_TRUE(first.memo && second.memo) << name;
    ASSERT_NE(first.memo->find(u"青木様"), std::u16string::npos) << name;
    ASSERT_NE(second.memo->find(u"馬場様"), std::u16string::npos) << name;
    Kill(a);
    Kill(b);

    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers(c.answers);
    auto journal = RecoverLastRun(pad, dialogs);
    ASSERT_TRUE(journal) << name;
    ASSERT_EQ(dialogs.shown.size(), 2u) << name;
    EXPECT_EQ(dialogs.shown[1].text, kRestoreQuestion) << name;
    std::u16string expected;
    if (c.firstBack) expected = *first.memo;
    if (c.firstBack && c.secondBack) expected += u"\r\n";
    if (c.secondBack) expected += *second.memo;
    EXPECT_EQ(pad.memo.Text(), expected) << name;
    EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"馬場", u"青木"})) << name;
    // This run's journal holds both now; the other goes with its lock file.
    EXPECT_EQ(Held(1), JournalExpected(pad)) << name;
    EXPECT_FALSE(std::filesystem::exists(JournalName(kJournalFileName, 2))) << name;
    EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(JournalName(kJournalFileName, 2)))) << name;
    ASSERT_TRUE(RequestExit(pad, dialogs, journal.get(), [] {}));
    std::filesystem::remove("Mivona.dat");
  }
}

// A journal beside which another machine's copy keeps a lock file is held
// while that lock is fresh, and offered once it went unrenewed for over 30
// seconds; a lock of this machine whose process is gone holds nothing.
TEST_F(SeveralCopies, AJournalIsOfferedOnceItsLockFileIsStale) {
  class Surroundings : public LockSurroundings {
   public:
    std::string HostName() override { return "desk-a"; }
  };
  const pid_t gone = [] {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
  }();
  struct Case {
    const char* name;
    std::string host;
    pid_t pid;
    std::chrono::seconds age;  // by its time, as the file system gave it
    bool offered;
  };
  for (const Case& c : {
           Case{"another machine's, fresh", "desk-b", 1, std::chrono::seconds(0), false},
           Case{"another machine's, 29 s old", "desk-b", 1, std::chrono::seconds(29), false},
           Case{"another machine's, 31 s old", "desk-b", 1, std::chrono::seconds(31), true},
           Case{"this machine's, process gone", "desk-a", gone, std::chrono::seconds(0), true},
           Case{"this machine's, process running", "desk-a", getpid(), std::chrono::seconds(0), false},
       }) {
    // This machine's killed copy left the first journal; the second is the
    // other copy's.
    LeaveJournal({u"机Aのメモ", {{kWho, u"青木"}}});
    const std::string held = JournalName(kJournalFileName, 2);
    WriteBytes(held, FormatJournal({u"机Bのメモ", {{kWho, u"馬場"}}}));
    std::filesystem::permissions(held,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    WriteBytes(SaveLock::LockPathOf(held), "user root\nhost " + c.host + "\npid " + std::to_string(c.pid) +
                                               "\ntime 2026-12-13T09:05:07Z\n");
    const std::filesystem::path lockFile = SaveLock::LockPathOf(held);
    std::filesystem::last_write_time(lockFile, std::filesystem::last_write_time(lockFile) - c.age);
    const std::string before = ReadBytes(held);
    Surroundings here;
    MemoPad pad;
    FakeDialogs dialogs(kYes);
    auto journal = RecoverLastRun(pad, dialogs, kJournalFileName, here);
    ASSERT_TRUE(journal) << c.name;
    EXPECT_EQ(Held(1), JournalExpected(pad)) << c.name;
    if (c.offered) {
      EXPECT_EQ(dialogs.shown.size(), 2u) << c.name;
      EXPECT_EQ(pad.memo.Text(), u"机Aのメモ\r\n机Bのメモ") << c.name;
      EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"馬場", u"青木"})) << c.name;
      EXPECT_FALSE(std::filesystem::exists(held)) << c.name;
      EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(held))) << c.name;
    } else {
      EXPECT_EQ(dialogs.shown.size(), 1u) << c.name;
      EXPECT_EQ(pad.memo.Text(), u"机Aのメモ") << c.name;
      EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"青木"}) << c.name;
      EXPECT_EQ(ReadBytes(held), before) << c.name;
    }
    journal->Remove();
    std::filesystem::remove(held);
    std::filesystem::remove(SaveLock::LockPathOf(held));
  }
}

// A question that the program's end closes takes nothing more: that
// journal and those not yet offered stay as they were to the byte, and the
// run's own journal keeps what the journals offered before brought.
TEST_F(SeveralCopies, NoAnswerLeavesThatJournalAndTheRestAsTheyWere) {
  const JournalState left[] = {
      {u"一つ目", {{kWho, u"青木"}}}, {u"二つ目", {{kWho, u"馬場"}}}, {u"三つ目", {}}};
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::size_t offered;  // journals answered before the end came
  };
  for (const Case& c : {Case{"at the first", {kNoAnswer}, 0}, Case{"at the second", {kYes, kNoAnswer}, 1},
                        Case{"at the third", {kNo, kYes, kNoAnswer}, 2}}) {
    for (int number = 1; number <= 3; ++number) {
      const std::string name = JournalName(kJournalFileName, number);
      WriteBytes(name, FormatJournal(left[number - 1]));
      std::filesystem::permissions(name,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    std::map<int, std::string> before;
    for (int number = 1; number <= 3; ++number)
      before[number] = ReadBytes(JournalName(kJournalFileName, number));

    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers(c.answers);
    std::unique_ptr<RecoveryJournal> journal = RecoverLastRun(pad, dialogs);
    EXPECT_EQ(dialogs.shown.size(), c.offered + 1) << c.name;
    EndSession(pad, journal.get(), [] {});
    journal.reset();
    for (int number = static_cast<int>(c.offered) + 1; number <= 3; ++number)
      EXPECT_EQ(ReadBytes(JournalName(kJournalFileName, number)), before[number]) << c.name << " " << number;
    for (int number = 2; number <= static_cast<int>(c.offered); ++number)
      EXPECT_FALSE(std::filesystem::exists(JournalName(kJournalFileName, number))) << c.name << " " << number;
    EXPECT_EQ(JournalsBeside(kJournalFileName).size(), 3 - (c.offered > 1 ? c.offered - 1 : 0)) << c.name;
    if (c.offered == 2) {
      // The first was dropped and the second given back; the histories were
      // written at the end, so only the memo is left to keep.
      EXPECT_EQ(Held(1), (JournalState{u"二つ目", {}})) << c.name;
    }
    for (const int number : JournalsBeside(kJournalFileName))
      EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(JournalName(kJournalFileName, number))))
          << c.name;
    for (const int number : JournalsBeside(kJournalFileName))
      std::filesystem::remove(JournalName(kJournalFileName, number));
    std::filesystem::remove("Mivona.dat");
  }
}

}  // namespace
}  // namespace mivona
