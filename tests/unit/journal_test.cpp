// The recovery journal: its format, what it keeps as the memo and the
// phrases change, the lock between two programs, and what the next start
// and the three ways of ending do with it.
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
#include <random>
#include <sstream>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "files/save_lock.h"
#include "files/session.h"
#include "files/start_and_exit.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

const std::u16string kRestoreQuestion = u"前回の終了時に保存されていないメモ内容があります。復元しますか？";
const FakeDialogs::Shown kCannotKeepBox{
    u"このフォルダには復元用の記録を保存できません。終了前にメモを保存してください。", kIconExclamation,
    u"Mivona"};
constexpr uid_t kNobody = 65534;

// Runs body in a child process with a few hundred MB of address space at
// most (where the sanitizers, which reserve far more, allow a limit), so
// that a journal read whole fails there instead of filling the machine's
// memory; optionally as the user "nobody". The test fails when the child
// fails, crashes or hangs.
void InChild(const std::function<void()>& body, bool asNobody = false) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{256 << 20, 256 << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
    if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    alarm(60);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

// What the journal must hold for pad.
JournalState Expected(const MemoPad& pad) {
  JournalState state;
  if (pad.memo.Unsaved() && !pad.memo.Empty()) state.memo = pad.memo.Text();
  state.phrases = pad.unwrittenPhrases;
  return state;
}

TEST(JournalFormat, HoldsAnyTextExactly) {
  const std::u16string odd{u'\0', u'\r', u'\n', 0xD800, u'x', 0xDFFF, 0xFFFF, 0xFEFF, u'田'};
  for (const JournalState& state : {
           JournalState{},
           JournalState{u"", {}},
           JournalState{odd, {{kWho, u"田中"}, {kTel, odd}, {kWho, u""}, {kDoing, u","}}},
           JournalState{std::nullopt, {{kNotes, u"見積"}}},
           JournalState{std::nullopt,
                        {{kWho, u"田中", 0}, {kWho, u"田中"}, {kTel, odd, 0xFFFFFFFF}, {kTel, u"", 3}}},
       }) {
    EXPECT_EQ(ParseJournal(FormatJournal(state)), state);
  }
  EXPECT_EQ(ParseJournal("not a journal"), JournalState{});
  EXPECT_EQ(ParseJournal(""), JournalState{});
  // A record of over a MB is checked before it is held.
  const JournalState large{std::u16string(700000, u'長'), {{kWho, u"田中"}}};
  std::string bytes = FormatJournal(large);
  EXPECT_EQ(ParseJournal(bytes), large);
  bytes[bytes.size() / 2] ^= 1;
  EXPECT_EQ(ParseJournal(bytes), JournalState{});
}

// A journal cut anywhere, or damaged anywhere, gives the state of the
// records before the damage, and nothing that was not written.
TEST(JournalFormat, ATornOrDamagedTailLeavesWhatCameBefore) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  journal->Describe(pad);
  std::vector<std::pair<std::size_t, JournalState>> states{{ReadBytes(dir / "j").size(), Expected(pad)}};
  auto step = [&](const std::function<void()>& change) {
    change();
    journal->Sync(pad);
    states.emplace_back(ReadBytes(dir / "j").size(), Expected(pad));
  };
  step([&] { pad.memo.Append(u"一行目\r\n"); });
  step([&] { pad.unwrittenPhrases.push_back({kWho, u"田中"}); });
  step([&] { pad.unwrittenPhrases.push_back({kWho, u"鈴木", 1}); });
  step([&] { pad.memo.SetFromView(u"一行目\r\n二行目"); });
  step([&] { pad.memo.SetFromView(u"1行目\r\n二行目"); });
  step([&] { pad.HistoriesWritten(); });
  step([&] { pad.memo.MarkSaved(); });
  const std::string whole = ReadBytes(dir / "j");

  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    JournalState expected;
    for (const auto& [end, state] : states)
      if (end <= cut) expected = state;
    ASSERT_EQ(ParseJournal(whole.substr(0, cut)), expected) << "cut at " << cut;
  }
  for (std::size_t at = states[0].first; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    JournalState expected;
    for (const auto& [end, state] : states)
      if (end <= at) expected = state;
    ASSERT_EQ(ParseJournal(damaged), expected) << "damaged at " << at;
  }
}

// Random edits, appends, saves and phrases: after every sync the file reads
// back as exactly what the pad holds unsaved, and it never grows without bound.
TEST(RecoveryJournal, EverySyncLeavesExactlyWhatIsUnsaved) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  journal->Describe(pad);
  std::mt19937 rng(20261213);
  const std::vector<std::u16string> pieces{u"電話",      u"\r\n", u"x", u"", u"折り返しお願いします。",
                                           u"\U0001F600"};
  auto piece = [&] { return pieces[rng() % pieces.size()]; };
  std::size_t largest = 0;
  for (int round = 0; round < 3000; ++round) {
    switch (rng() % 8) {
      case 0:
      case 1:
        pad.memo.Append(piece());
        break;
      case 2:
      case 3: {  // typing somewhere in the memo
        std::u16string text = pad.memo.Text();
        const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        const std::size_t removed = std::min<std::size_t>(rng() % 3, text.size() - at);
        text.replace(at, removed, piece());
        pad.memo.SetFromView(text);
        break;
      }
      case 4:
        pad.unwrittenPhrases.push_back({static_cast<Slot>(rng() % kSlotCount), piece()});
        break;
      case 5:
        if (rng() % 8 == 0) pad.HistoriesWritten();
        break;
      case 6:
        if (rng() % 8 == 0) pad.memo.MarkSaved();
        break;
      case 7:
        if (rng() % 16 == 0) pad.memo.Set(rng() % 2 ? u"" : std::u16string(20000, u'長'));
        break;
    }
    if (rng() % 3 == 0) continue;  // several changes may come to one sync
    journal->Sync(pad);
    const std::string bytes = ReadBytes(dir / "j");
    ASSERT_EQ(ParseJournal(bytes), Expected(pad)) << "round " << round;
    largest = std::max(largest, bytes.size());
  }
  EXPECT_LT(largest, 1u << 20) << "the journal was never written anew";
}

// The journal is written anew at the first sync that takes its bytes past
// four times those of its state written anew, plus 64 KiB: not before, and
// not later. A memo of 2,000 characters whose first half is typed over and
// over gives records of 2,017 bytes against a state of 4,035.
TEST(RecoveryJournal, IsWrittenAnewOnceItsBytesPassFourTimesItsStates) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  pad.memo.SetFromView(std::u16string(2000, u'b'));
  ASSERT_TRUE(journal->Describe(pad));
  const std::size_t stateBytes = FormatJournal(Expected(pad)).size();
  ASSERT_EQ(ReadBytes(dir / "j").size(), stateBytes);
  const std::size_t limit = 4 * stateBytes + 64 * 1024;
  std::size_t before = stateBytes;
  bool rewritten = false;
  for (int round = 0; round < 100 && !rewritten; ++round) {
    pad.memo.SetFromView(std::u16string(1000, round % 2 ? u'b' : u'a') + std::u16string(1000, u'b'));
    ASSERT_TRUE(journal->Sync(pad));
    const std::size_t size = ReadBytes(dir / "j").size();
    rewritten = size < before;
    if (rewritten) {
      EXPECT_GT(before + 2017, limit) << "written anew before its bytes passed the limit";
      EXPECT_EQ(size, FormatJournal(Expected(pad)).size());
    } else {
      EXPECT_EQ(size, before + 2017);
      EXPECT_LE(size, limit) << "not written anew once past the limit";
    }
    before = size;
  }
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(ParseJournal(ReadBytes(dir / "j")), Expected(pad));
}

// A journal of a run without removals reads as before: a phrase record's
// bytes stay as they were, and a removal has a record of its own.
TEST(JournalFormat, PhraseRecordsKeepTheirBytes) {
  using namespace std::string_literals;
  const std::string header = "Mivona recovery journal 1\n";
  EXPECT_EQ(FormatJournal({std::nullopt, {{kWho, u"A"}}}), header + "\x04\0\0\0\x0f\x36\x44\x47\x04\0A\0"s);
  EXPECT_EQ(FormatJournal({std::nullopt, {{kWho, u"A", 2}}}),
            header + "\x08\0\0\0\xa1\x09\xe7\x07\x06\0\x02\0\0\0A\0"s);
}

// Removing an entry is on disk at the next sync, as a recorded phrase is;
// undoing it takes it out of the journal again.
TEST(RecoveryJournal, KeepsRemovalsUntilUndone) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  for (auto e : {u"田中", u"鈴木", u"佐藤"}) pad.slots[kWho].AddEntry(e);
  journal->Describe(pad);
  auto kept = [&] { return ParseJournal(ReadBytes(dir / "j")); };

  RemoveFromHistory(pad, kWho, 1);
  journal->Sync(pad);
  EXPECT_EQ(kept().phrases, (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}}));
  pad.slots[kWho].SetText(u"新");
  FakeDialogs yes(kYes);
  AddMessage(pad, yes);
  RemoveFromHistory(pad, kWho, 0);
  RemoveFromHistory(pad, kWho, 0);
  journal->Sync(pad);
  EXPECT_EQ(kept(), Expected(pad));
  ASSERT_EQ(kept().phrases.size(), 4u);

  ASSERT_TRUE(UndoRemoval(pad, kWho));
  journal->Sync(pad);
  EXPECT_EQ(kept(), Expected(pad));
  EXPECT_EQ(kept().phrases,
            (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}, {kWho, u"新"}, {kWho, u"新", 0}}));
  // Later changes append to the journal written anew.
  RemoveFromHistory(pad, kWho, 0);
  journal->Sync(pad);
  EXPECT_EQ(kept(), Expected(pad));
}

TEST(RecoveryJournal, AMessageAppendsLittleToALargeMemo) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  pad.memo.Set(std::u16string(500000, u'字'));
  journal->Describe(pad);
  const std::size_t before = ReadBytes(dir / "j").size();
  pad.slots[kWho].SetText(u"田中");
  FakeDialogs yes(kYes);
  AddMessage(pad, yes);
  journal->Sync(pad);
  EXPECT_LT(ReadBytes(dir / "j").size() - before, 512u);
  EXPECT_EQ(ParseJournal(ReadBytes(dir / "j")), Expected(pad));
}

TEST(RecoveryJournal, OneProgramAtATimeHoldsIt) {
  TempFolder dir;
  auto first = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(first);
  MemoPad pad;
  pad.memo.Set(u"first");
  first->Describe(pad);
  EXPECT_EQ(RecoveryJournal::Open(dir / "j"), nullptr);
  // Written anew, the journal stays locked under its name.
  pad.unwrittenPhrases.push_back({kTel, u"内線"});
  first->Describe(pad);
  EXPECT_EQ(RecoveryJournal::Open(dir / "j"), nullptr);
  first.reset();
  auto second = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Left(), Expected(pad));
}

class NextStart : public ::testing::Test {
 protected:
  // What a run that was killed left behind.
  void LeaveJournal(const JournalState& state) {
    WriteBytes(dir / kJournalFileName, FormatJournal(state));
    std::filesystem::permissions(dir / kJournalFileName,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  TempFolder dir;
  testing::ScopedCurrentFolder inDir{dir.path()};
};

// A box that the program's end closed is no answer: the journal stays as it
// was to the byte, through the session's end that follows, and the next
// start asks again.
TEST_F(NextStart, AQuestionEndedWithoutAnAnswerLeavesTheJournalAsItWas) {
  LeaveJournal({u"メモ\r\n", {{kWho, u"田中"}}});
  const std::string before = ReadBytes(dir / kJournalFileName);
  {
    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers({kNoAnswer});
    auto journal = RecoverLastRun(pad, dialogs);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
    EXPECT_EQ(ReadBytes(dir / kJournalFileName), before);
    EndSession(pad, journal.get(), [] {});
    EXPECT_EQ(ReadBytes(dir / kJournalFileName), before);
  }
  MemoPad pad;
  FakeDialogs dialogs;
  dialogs.SetNextAnswers({kYes});
  auto journal = RecoverLastRun(pad, dialogs);
  ASSERT_TRUE(journal);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
  EXPECT_EQ(pad.memo.Text(), u"メモ\r\n");
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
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

TEST_F(NextStart, PhrasesAreRecordedAgainAndTheMemoIsOfferedBack) {
  LeaveJournal({u"メモ\r\n", {{kWho, u"新"}, {kWho, u"田中"}, {kTel, u"内線"}, {kWho, u"後"}}});
  for (int answer : {kYes, kNo}) {
    MemoPad pad;
    for (auto e : {u"田中", u"鈴木"}) pad.slots[kWho].AddEntry(e);
    FakeDialogs dialogs;
    dialogs.SetNextAnswers({answer});
    auto journal = RecoverLastRun(pad, dialogs);
    ASSERT_TRUE(journal);
    // As AddMessage records them: a new phrase on top, a known one where it is.
    EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"後", u"新", u"田中", u"鈴木"}));
    EXPECT_EQ(pad.slots[kTel].Entries(), std::vector<std::u16string>{u"内線"});
    EXPECT_EQ(pad.slots[kWho].Text(), u"");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0],
              (FakeDialogs::Shown{kRestoreQuestion, kStyleYesNo | kIconQuestion, u"Mivona "}));
    EXPECT_EQ(pad.memo.Text(), answer == kYes ? u"メモ\r\n" : u"");
    // The journal describes this run now; the phrases are still unwritten.
    EXPECT_EQ(ParseJournal(ReadBytes(dir / kJournalFileName)), Expected(pad));
    EXPECT_EQ(pad.unwrittenPhrases.size(), 4u);
    if (answer == kNo) {
      journal.reset();
      MemoPad again;
      FakeDialogs asked;
      RecoverLastRun(again, asked);
      EXPECT_TRUE(asked.shown.empty()) << "asked again after No";
    } else {
      LeaveJournal({u"メモ\r\n", {{kWho, u"新"}, {kWho, u"田中"}, {kTel, u"内線"}, {kWho, u"後"}}});
    }
  }
}

// Removals are made again in their order among the phrases, and the exit
// writes the lists without the entries.
TEST_F(NextStart, RemovalsAreMadeAgainInOrderWithThePhrases) {
  WriteBytes(
      dir / "Mivona.dat",
      "\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n\x8d\xb2\x93\xa1\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\nx\r\n");
  LeaveJournal({std::nullopt,
                {{kWho, u"新"}, {kWho, u"鈴木", 2}, {kWho, u"鈴木"}, {kWho, u"佐藤", 3}, {kTel, u"x", 0}}});
  MemoPad pad;
  ASSERT_EQ(LoadPhraseHistory(pad), HistoryLoad::kLoaded);
  ASSERT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"鈴木", u"佐藤"}));
  FakeDialogs dialogs(kYes);
  auto journal = RecoverLastRun(pad, dialogs);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"鈴木", u"新", u"田中"}));
  EXPECT_EQ(pad.slots[kTel].EntryCount(), 0u);
  EXPECT_EQ(pad.unwrittenPhrases.size(), 5u);
  EXPECT_EQ(ParseJournal(ReadBytes(dir / kJournalFileName)), Expected(pad));
  // The previous run's removals are not this run's to undo.
  EXPECT_EQ(UndoRemoval(pad, kWho), std::nullopt);

  ASSERT_TRUE(RequestExit(pad, dialogs, journal.get(), [] {}));
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"),
            "\x97\xe9\x96\xd8\r\n\x90\x56\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / kJournalFileName));
}

// Each running copy keeps a journal of its own; the second's goes with its
// lock file at its confirmed exit, and the first's stays as it was.
TEST_F(NextStart, NothingLeftAsksNothingAndASecondCopyKeepsAJournalOfItsOwn) {
  const std::string second = JournalName(kJournalFileName, 2);
  MemoPad firstPad, secondPad;
  FakeDialogs dialogs;
  Session first(firstPad, dialogs, [] {});
  first.Shown();
  ASSERT_TRUE(first.KeepsJournal());
  firstPad.memo.Set(u"first");
  first.AfterEvent();

  Session other(secondPad, dialogs, [] {});
  other.Shown();
  ASSERT_TRUE(other.KeepsJournal());
  EXPECT_TRUE(dialogs.shown.empty()) << "asked about the first copy's journal";
  EXPECT_EQ(secondPad.memo.Text(), u"");
  secondPad.memo.Set(u"second");
  other.AfterEvent();
  EXPECT_EQ(ParseJournal(ReadBytes(dir / kJournalFileName)).memo, u"first");
  EXPECT_EQ(ParseJournal(ReadBytes(dir / second)).memo, u"second");
  EXPECT_TRUE(std::filesystem::exists(SaveLock::LockPathOf(second)));

  const std::string firstBefore = ReadBytes(dir / kJournalFileName);
  ASSERT_TRUE(other.RequestExit());
  EXPECT_FALSE(std::filesystem::exists(dir / second));
  EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(second)));
  EXPECT_EQ(ReadBytes(dir / kJournalFileName), firstBefore);
  // A frame close keeps the unsaved memo for the next start to offer.
  first.Close();
  EXPECT_EQ(ParseJournal(ReadBytes(dir / kJournalFileName)).memo, u"first");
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
    EXPECT_EQ(Held(1), Expected(pad)) << name;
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
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now() + ahead; }
    std::string HostName() override { return "desk-a"; }
    std::chrono::seconds ahead{0};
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
    std::chrono::seconds ahead;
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
    const std::string before = ReadBytes(held);
    Surroundings here;
    here.ahead = c.ahead;
    MemoPad pad;
    FakeDialogs dialogs(kYes);
    auto journal = RecoverLastRun(pad, dialogs, kJournalFileName, here);
    ASSERT_TRUE(journal) << c.name;
    EXPECT_EQ(Held(1), Expected(pad)) << c.name;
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

// The running copy renews its lock file's time as the clock ticks, so that
// copies elsewhere see it in use; a hold lost while it was stopped for long
// goes on in a new journal, leaving the old one to the copy that took it.
TEST_F(NextStart, ARunningCopyKeepsItsHoldAndGoesOnInANewJournalWhenItWasLost) {
  class Surroundings : public LockSurroundings {
   public:
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now() + ahead; }
    std::chrono::seconds ahead{0};
  } here;
  MemoPad pad;
  FakeDialogs dialogs;
  Session session(
      pad, dialogs, [] {}, kJournalFileName, here);
  session.Shown();
  ASSERT_TRUE(session.KeepsJournal());
  const std::string lock = SaveLock::LockPathOf(kJournalFileName);
  const auto age = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(lock.c_str(), &st), 0);
    return st.st_mtim.tv_sec;
  };
  const timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), old, 0), 0);
  session.Tick();
  EXPECT_EQ(age(), 1000) << "renewed before ten seconds passed";
  here.ahead = std::chrono::seconds(11);
  session.Tick();
  EXPECT_GT(age(), 1000) << "not renewed after ten seconds";

  // Another copy took the journal over as stale: the lock file is its own.
  pad.memo.Set(u"まだ画面に");
  session.AfterEvent();
  std::filesystem::remove(lock);
  WriteBytes(lock, "user root\nhost desk-b\npid 1\ntime 2026-12-13T09:05:07Z\n");
  const std::string taken = ReadBytes(kJournalFileName);
  here.ahead = std::chrono::seconds(22);
  session.Tick();
  EXPECT_EQ(ReadBytes(kJournalFileName), taken);
  EXPECT_EQ(ReadBytes(lock), "user root\nhost desk-b\npid 1\ntime 2026-12-13T09:05:07Z\n");
  EXPECT_TRUE(session.KeepsJournal());
  EXPECT_EQ(ParseJournal(ReadBytes(JournalName(kJournalFileName, 2))).memo, u"まだ画面に");
  pad.memo.Append(u"、続き");
  session.AfterEvent();
  EXPECT_EQ(ParseJournal(ReadBytes(JournalName(kJournalFileName, 2))).memo, u"まだ画面に、続き");
}

// The three ways to end, with and without unsaved memo text.
TEST_F(NextStart, AnEndKeepsWhatIsUnsavedAndNothingElse) {
  enum Way { kConfirmedExit, kFrameClose, kSessionEnd };
  struct Case {
    Way way;
    bool unsavedMemo;
    bool historiesWritable;
    bool journalStays;
    JournalState left;
  };
  for (const Case& c : {
           Case{kConfirmedExit, true, true, false, {}},
           Case{kFrameClose, false, true, false, {}},
           Case{kFrameClose, true, true, true, {u"unsaved", {}}},
           Case{kSessionEnd, false, true, false, {}},
           Case{kSessionEnd, true, true, true, {u"unsaved", {}}},
           Case{kFrameClose, false, false, true, {std::nullopt, {{kWho, u"田中"}}}},
       }) {
    std::filesystem::remove_all(dir / "Mivona.dat");
    if (!c.historiesWritable) std::filesystem::create_directory(dir / "Mivona.dat");
    MemoPad pad;
    FakeDialogs dialogs(kYes);
    auto journal = RecoverLastRun(pad, dialogs);
    ASSERT_TRUE(journal);
    pad.memo.Set(u"saved");
    pad.memo.MarkSaved();
    if (c.unsavedMemo) pad.memo.Set(u"unsaved");
    pad.slots[kWho].SetText(u"田中");
    AddMessage(pad, dialogs);
    if (!c.unsavedMemo) pad.memo.MarkSaved();
    KeepInJournal(pad, journal.get());
    switch (c.way) {
      case kConfirmedExit:
        ASSERT_TRUE(RequestExit(pad, dialogs, journal.get(), [] {}));
        break;
      case kFrameClose:
        CloseMainWindow(pad, dialogs, journal.get(), [] {});
        break;
      case kSessionEnd:
        EndSession(pad, journal.get(), [] {});
        break;
    }
    journal.reset();
    const std::string name = "way " + std::to_string(c.way) + (c.unsavedMemo ? " unsaved" : " saved");
    ASSERT_EQ(std::filesystem::exists(dir / kJournalFileName), c.journalStays) << name;
    if (!c.journalStays) continue;
    JournalState left = ParseJournal(ReadBytes(dir / kJournalFileName));
    if (left.memo) left.memo = left.memo->substr(0, 7);  // the message follows
    EXPECT_EQ(left, c.left) << name;
    std::filesystem::remove(dir / kJournalFileName);
  }
}

}  // namespace
}  // namespace mivona
