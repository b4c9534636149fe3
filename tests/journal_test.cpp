// The recovery journal: its format, what it keeps as the memo and the
// phrases change, the lock between two programs, and what the next start
// and the three ways of ending do with it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "files/start_and_exit.h"
#include "test_support.h"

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

TEST_F(NextStart, NothingLeftAsksNothingAndASecondCopyGetsNoJournal) {
  MemoPad pad;
  FakeDialogs dialogs;
  auto journal = RecoverLastRun(pad, dialogs);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(dialogs.shown.empty());
  pad.memo.Set(u"owned");
  KeepInJournal(pad, journal.get());

  MemoPad second;
  EXPECT_EQ(RecoverLastRun(second, dialogs), nullptr);
  EXPECT_TRUE(dialogs.shown.empty()) << "the second copy was told of the first one's journal";
  EXPECT_EQ(second.memo.Text(), u"");
  EXPECT_EQ(ParseJournal(ReadBytes(dir / kJournalFileName)).memo, u"owned");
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
