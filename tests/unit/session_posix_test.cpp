// A run's journals on Linux: other users, forked copies killed by signals, memory limits, small
// mounts, the state folder's owner and mode.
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
#include "files/file_system.h"
#include "files/lock_file.h"
#include "files/recovery_journal.h"
#include "files/session.h"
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
  std::filesystem::resize_file(Journal(), 8ull << 30);  // sparse: no room taken
  InChild([&] {
    const std::uint64_t readBefore = BytesRead();
    MemoPad pad;
    FakeDialogs yes(kYes);
    auto run = ShownRun(pad, yes, stateFolder);
    const std::uint64_t read = BytesRead() - readBefore;
    ASSERT_TRUE(run->KeepsJournal());
    EXPECT_EQ(yes.shown.size(), 1u);
    EXPECT_EQ(pad.memo.Text(), *left.memo);
    EXPECT_EQ(pad.unwrittenPhrases.List(), left.phrases);
    EXPECT_LT(read, 64u * 1024) << "bytes read";
  });
}

// Nothing but a journal of the user's own is ever used: whatever else has
// a journal's name, in the memo folder as the earlier version named it or
// in the state folder, is left as it is, unread, and the run keeps a
// journal of its own all the same. The memo folder is sticky and open to
// all, as a shared one is.
TEST_F(NextStart, WhatIsNotTheUsersOwnJournalIsLeftAsItIs) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
  const JournalState left{u"他人のメモ", {{kWho, u"他人"}}};
  auto writeJournal = [&](const fs::path& path, uid_t owner) {
    WriteBytes(path, FormatJournal(left));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    fs::path other;  // another name the case reaches, to be left as it is too
  };
  const Case cases[] = {
      {"another user's", [&](const fs::path& at) { writeJournal(at, kNobody); }, {}},
      {"another user's, huge",
       [&](const fs::path& at) {
         writeJournal(at, kNobody);
         fs::resize_file(at, 8ull << 30);
       },
       {}},
      {"a symbolic link",
       [&](const fs::path& at) {
         writeJournal(dir / "elsewhere", 0);
         fs::create_symlink(dir / "elsewhere", at);
       },
       dir / "elsewhere"},
      {"a FIFO", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, {}},
      {"a folder", [&](const fs::path& at) { fs::create_directory(at); }, {}},
      {"hard-linked",
       [&](const fs::path& at) {
         writeJournal(at, 0);
         fs::create_hard_link(at, dir / "second name");
       },
       dir / "second name"},
      {"mode 0644",
       [&](const fs::path& at) {
         writeJournal(at, 0);
         ::chmod(at.c_str(), 0644);
       },
       {}},
  };
  for (const fs::path& at : {fs::path(EarlierJournal()), fs::path(Journal())}) {
    // What is under the first journal's name in the state folder stays
    // there, and the run's own takes the next.
    const std::vector<int> leftThere = at == Journal() ? std::vector<int>{1} : std::vector<int>{};
    std::vector<int> whileRunning = leftThere;
    whileRunning.push_back(static_cast<int>(leftThere.size()) + 1);
    for (const Case& c : cases) {
      const std::string name = c.name + (" as " + at.filename().string());
      c.make(at);
      const std::string before = Snapshot(at), otherBefore = Snapshot(c.other);
      InChild([&] {
        MemoPad pad;
        FakeDialogs dialogs(kYes);
        auto run = ShownRun(pad, dialogs, stateFolder);
        ASSERT_TRUE(run->KeepsJournal()) << name;
        EXPECT_TRUE(dialogs.shown.empty()) << name;
        EXPECT_TRUE(pad.unwrittenPhrases.List().empty() && pad.slots[kWho].EntryCount() == 0) << name;
        EXPECT_EQ(JournalsBeside(place.first), whileRunning) << name;
        run->DesktopSessionEnds();
      });
      EXPECT_EQ(Snapshot(at), before) << name;
      EXPECT_EQ(Snapshot(c.other), otherBefore) << name;
      EXPECT_EQ(JournalsBeside(place.first), leftThere) << name;
      fs::remove_all(at);
      if (!c.other.empty()) fs::remove(c.other);
    }
  }

  // Its owner, starting in the same folder, gets the earlier version's
  // back as usual, into a state folder of that user's own.
  writeJournal(EarlierJournal(), kNobody);
  const fs::path nobodys = states.path() / "nobody";
  fs::create_directory(nobodys);
  ASSERT_EQ(::chown(nobodys.c_str(), kNobody, kNobody), 0);
  InChild(
      [&] {
        MemoPad pad;
        FakeDialogs dialogs(kYes);
        auto run = ShownRun(pad, dialogs, (nobodys / "mivona").string());
        ASSERT_TRUE(run->KeepsJournal());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
        EXPECT_EQ(pad.memo.Text(), *left.memo);
        EXPECT_EQ(pad.unwrittenPhrases.List(), left.phrases);
      },
      true);
  EXPECT_FALSE(fs::exists(EarlierJournal()));
}

// The state folder is the user's alone: one made is 0700, with the folders
// above it that were missing, and one that is there is made so. One that
// is a link, or another user's, keeps no journal: the user is told once.
TEST_F(NextStart, TheStateFolderIsTheUsersAlone) {
  namespace fs = std::filesystem;
  auto modeOf = [](const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  auto start = [&](const fs::path& folder) {
    MemoPad pad;
    FakeDialogs dialogs;
    auto run = ShownRun(pad, dialogs, folder.string());
    return std::make_pair(run->KeepsJournal(), dialogs.shown);
  };
  const fs::path made = states.path() / "new" / "state" / "mivona";
  EXPECT_EQ(start(made), std::make_pair(true, std::vector<FakeDialogs::Shown>{}));
  EXPECT_EQ(modeOf(made), 0700u);
  EXPECT_EQ(modeOf(made.parent_path()), 0700u);
  EXPECT_EQ(modeOf(made.parent_path().parent_path()), 0700u);

  const fs::path openToAll = states.path() / "open";
  fs::create_directory(openToAll);
  fs::permissions(openToAll, fs::perms::all);
  EXPECT_EQ(start(openToAll), std::make_pair(true, std::vector<FakeDialogs::Shown>{}));
  EXPECT_EQ(modeOf(openToAll), 0700u);

  const fs::path link = states.path() / "link";
  fs::create_directory_symlink(openToAll, link);
  EXPECT_EQ(start(link), std::make_pair(false, std::vector<FakeDialogs::Shown>{kCannotKeepBox}));
  EXPECT_TRUE(fs::is_symlink(link));

  if (geteuid() != 0) return;
  const fs::path others = states.path() / "others";
  fs::create_directory(others);
  ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
  fs::permissions(others, fs::perms::all);
  EXPECT_EQ(start(others), std::make_pair(false, std::vector<FakeDialogs::Shown>{kCannotKeepBox}));
  EXPECT_EQ(modeOf(others), 0777u);
  EXPECT_TRUE(fs::is_empty(others));
}

// A state folder where no journal can be made: the user is told, once, and
// the run goes on without one.
TEST_F(NextStart, AStateFolderWithNoRoomForAJournalIsToldOfOnce) {
  const testing::ScopedMount full("mivona-test", stateFolder, "tmpfs", "size=64k,nr_inodes=1,mode=0700");
  if (!full.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  MemoPad pad;
  FakeDialogs dialogs;
  auto run = ShownRun(pad, dialogs, stateFolder);
  EXPECT_FALSE(run->KeepsJournal());
  EXPECT_EQ(dialogs.shown, std::vector<FakeDialogs::Shown>{kCannotKeepBox});
  EXPECT_TRUE(NamesInFolder(stateFolder).empty());
  EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{});
}

// Copies of the program in processes of their own, in the same folder, on
// this machine: killed, or stopped while others start and end; the next
// start offers each journal that no running copy holds, one after another.
class SeveralCopies : public NextStart {
 protected:
  // A copy of the program in a process of its own, with its journals in
  // state, as the user nobody where asked: it starts, adds a message for
  // caller, types after it and waits to be killed.
  pid_t Start(const std::u16string& caller, const std::string& state, bool asNobody = false) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      if (asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(4);
      }
      MemoPad pad;
      FakeDialogs dialogs(kYes);
      auto run = ShownRun(pad, dialogs, state);
      if (!run->KeepsJournal() || !dialogs.shown.empty()) _exit(2);
      pad.slots[kWho].SetText(caller);
      AddMessage(pad, dialogs);
      pad.memo.Append(caller + u"様、折り返し");
      run->AfterEvent();
      if (write(pipeEnds[1], "r", 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(pipeEnds[1]);
    char ready = 0;
    EXPECT_EQ(read(pipeEnds[0], &ready, 1), 1) << "the copy for caller did not start";
    close(pipeEnds[0]);
    return pid;
  }
  pid_t Start(const std::u16string& caller) { return Start(caller, stateFolder); }
  static void Kill(pid_t copy) {
    ::kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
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
    const pid_t a = Start(u"青木");
    const pid_t b = Start(u"馬場");
    const JournalState first = Kept(1), second = Kept(2);
    ASSERT_TRUE(first.memo && second.memo) << name;
    ASSERT_NE(first.memo->find(u"青木様"), std::u16string::npos) << name;
    ASSERT_NE(second.memo->find(u"馬場様"), std::u16string::npos) << name;
    Kill(a);
    Kill(b);

    // A start in another folder offers neither.
    {
      TempFolder other;
      testing::ScopedCurrentFolder inOther(other.path());
      MemoPad pad;
      FakeDialogs dialogs(kYes);
      auto run = ShownRun(pad, dialogs, stateFolder);
      ASSERT_TRUE(run->KeepsJournal()) << name;
      EXPECT_TRUE(dialogs.shown.empty()) << name;
      // Nothing unsaved: the journal goes with the run.
      run->DesktopSessionEnds();
    }

    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers(c.answers);
    auto run = ShownRun(pad, dialogs, stateFolder);
    ASSERT_TRUE(run->KeepsJournal()) << name;
    ASSERT_EQ(dialogs.shown.size(), 2u) << name;
    EXPECT_EQ(dialogs.shown[1].text, kRestoreQuestion) << name;
    std::u16string expected;
    if (c.firstBack) expected = *first.memo;
    if (c.firstBack && c.secondBack) expected += u"\r\n";
    if (c.secondBack) expected += *second.memo;
    EXPECT_EQ(pad.memo.Text(), expected) << name;
    EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"馬場", u"青木"})) << name;
    // This run's journal holds both now; the other goes.
    EXPECT_EQ(Kept(1), Expected(pad)) << name;
    EXPECT_FALSE(std::filesystem::exists(Journal(2))) << name;
    ASSERT_EQ(run->RequestExit(), Session::Exit::kEnding);
    EXPECT_TRUE(NamesInFolder(stateFolder).empty()) << name;
    EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{}) << name;
    std::filesystem::remove("Mivona.dat");
  }
}

// A copy stopped for any time holds its journal all the while: a copy
// started meanwhile offers nothing of it, and keeps a journal of its own.
TEST_F(SeveralCopies, AStoppedCopyKeepsItsJournal) {
  const pid_t stopped = Start(u"青木");
  ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
  const std::string before = ReadBytes(Journal(1));
  MemoPad pad;
  FakeDialogs dialogs(kYes);
  auto run = ShownRun(pad, dialogs, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(JournalsBeside(place.first), (std::vector<int>{1, 2}));
  EXPECT_EQ(ReadBytes(Journal(1)), before);
  ::kill(stopped, SIGCONT);
  Kill(stopped);
}

// Two users in one shared folder (sticky, open to all) each keep a
// journal, in a state folder of their own, even where the other's earlier
// journal lies in the folder; each user's killed copy is offered back to
// that user alone.
TEST_F(SeveralCopies, TwoUsersInASharedFolderEachKeepAJournal) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
  // The first user's journal as the earlier version left it, held by a copy
  // of the earlier version on another machine.
  LeaveEarlierJournal({u"前の版", {}});
  WriteBytes(LockFile::LockPathOf(EarlierJournal()),
             "user root\nhost desk-b\npid 1\ntime 2026-12-13T09:05:07Z\n");
  const fs::path nobodys = states.path() / "nobody";
  fs::create_directory(nobodys);
  ASSERT_EQ(::chown(nobodys.c_str(), kNobody, kNobody), 0);
  const std::string nobodysState = (nobodys / "mivona").string();

  const pid_t mine = Start(u"青木", stateFolder);
  const pid_t theirs = Start(u"馬場", nobodysState, true);
  EXPECT_EQ(JournalsBeside(place.first), std::vector<int>{1});
  const JournalPlace theirPlace{place.memoFolder,
                                (nobodys / "mivona" / fs::path(place.first).filename()).string()};
  EXPECT_EQ(JournalsBeside(theirPlace.first), std::vector<int>{1});
  Kill(mine);
  Kill(theirs);

  auto nextStart = [&](const std::string& state, const std::u16string& caller, bool asNobody) {
    InChild(
        [&] {
          MemoPad pad;
          FakeDialogs dialogs(kYes);
          auto run = ShownRun(pad, dialogs, state);
          ASSERT_TRUE(run->KeepsJournal());
          ASSERT_EQ(dialogs.shown.size(), 1u);
          EXPECT_NE(pad.memo.Text().find(caller + u"様"), std::u16string::npos);
          EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{caller});
        },
        asNobody);
  };
  nextStart(nobodysState, u"馬場", true);
  nextStart(stateFolder, u"青木", false);
  EXPECT_EQ(ParseJournal(ReadBytes(EarlierJournal())), (JournalState{u"前の版", {}}));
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
    for (int number = 1; number <= 3; ++number) LeaveJournal(left[number - 1], number);
    std::map<int, std::string> before;
    for (int number = 1; number <= 3; ++number) before[number] = ReadBytes(Journal(number));

    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers(c.answers);
    auto run = ShownRun(pad, dialogs, stateFolder);
    EXPECT_EQ(dialogs.shown.size(), c.offered + 1) << c.name;
    run->DesktopSessionEnds();
    run.reset();
    for (int number = static_cast<int>(c.offered) + 1; number <= 3; ++number)
      EXPECT_EQ(ReadBytes(Journal(number)), before[number]) << c.name << " " << number;
    for (int number = 2; number <= static_cast<int>(c.offered); ++number)
      EXPECT_FALSE(std::filesystem::exists(Journal(number))) << c.name << " " << number;
    EXPECT_EQ(JournalsBeside(place.first).size(), 3 - (c.offered > 1 ? c.offered - 1 : 0)) << c.name;
    if (c.offered == 2) {
      // The first was dropped and the second given back; the histories were
      // written at the end, so only the memo is left to keep.
      EXPECT_EQ(Kept(1), (JournalState{u"二つ目", {}, place.memoFolder})) << c.name;
    }
    EXPECT_EQ(NamesInFolder(stateFolder).size(), JournalsBeside(place.first).size()) << c.name;
    for (const int number : JournalsBeside(place.first)) std::filesystem::remove(Journal(number));
    std::filesystem::remove("Mivona.dat");
  }
}

}  // namespace
}  // namespace mivona
