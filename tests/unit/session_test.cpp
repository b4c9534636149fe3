// A run: the start, what the next start does with the journals a run left, and the three ways of ending.
#include "files/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/file_system.h"
#include "files/lock_file.h"
#include "files/recovery_journal.h"
#include "support/test_support.h"
#include "unit/journal_test_support.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::kCannotKeepBox;
using testing::kRestoreQuestion;
using testing::NextStart;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// A box that the program's end closed is no answer: the journal stays as it
// was to the byte, through the session's end that follows, and the next
// start asks again.
TEST_F(NextStart, AQuestionEndedWithoutAnAnswerLeavesTheJournalAsItWas) {
  LeaveJournal({u"メモ\r\n", {{kWho, u"田中"}}});
  const std::string before = ReadBytes(Journal());
  {
    MemoPad pad;
    FakeDialogs dialogs;
    dialogs.SetNextAnswers({kNoAnswer});
    auto run = ShownRun(pad, dialogs, stateFolder);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
    EXPECT_EQ(ReadBytes(Journal()), before);
    run->DesktopSessionEnds();
    EXPECT_EQ(ReadBytes(Journal()), before);
  }
  MemoPad pad;
  FakeDialogs dialogs;
  dialogs.SetNextAnswers({kYes});
  auto run = ShownRun(pad, dialogs, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, kRestoreQuestion);
  EXPECT_EQ(pad.memo.Text(), u"メモ\r\n");
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
}

TEST_F(NextStart, PhrasesAreRecordedAgainAndTheMemoIsOfferedBack) {
  LeaveJournal({u"メモ\r\n", {{kWho, u"新"}, {kWho, u"田中"}, {kTel, u"内線"}, {kWho, u"後"}}});
  for (int answer : {kYes, kNo}) {
    MemoPad pad;
    for (auto e : {u"田中", u"鈴木"}) pad.slots[kWho].AddEntry(e);
    FakeDialogs dialogs;
    dialogs.SetNextAnswers({answer});
    auto run = ShownRun(pad, dialogs, stateFolder);
    ASSERT_TRUE(run->KeepsJournal());
    // As AddMessage records them: a new phrase on top, a known one where it is.
    EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"後", u"新", u"田中", u"鈴木"}));
    EXPECT_EQ(pad.slots[kTel].Entries(), std::vector<std::u16string>{u"内線"});
    EXPECT_EQ(pad.slots[kWho].Text(), u"");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0],
              (FakeDialogs::Shown{kRestoreQuestion, kStyleYesNo | kIconQuestion, u"Mivona "}));
    EXPECT_EQ(pad.memo.Text(), answer == kYes ? u"メモ\r\n" : u"");
    // The journal describes this run now; the phrases are still unwritten.
    EXPECT_EQ(Kept(), Expected(pad));
    EXPECT_EQ(pad.unwrittenPhrases.List().size(), 4u);
    if (answer == kNo) {
      run.reset();
      MemoPad again;
      FakeDialogs asked;
      ShownRun(again, asked, stateFolder);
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
  FakeDialogs dialogs(kYes);
  Session run(pad, dialogs, stateFolder);
  ASSERT_EQ(run.Start(browser, clock), HistoryLoad::kLoaded);
  ASSERT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"鈴木", u"佐藤"}));
  run.Shown();
  ASSERT_TRUE(run.KeepsJournal());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"鈴木", u"新", u"田中"}));
  EXPECT_EQ(pad.slots[kTel].EntryCount(), 0u);
  EXPECT_EQ(pad.unwrittenPhrases.List().size(), 5u);
  EXPECT_EQ(Kept(), Expected(pad));
  // The previous run's removals are not this run's to undo.
  EXPECT_EQ(UndoRemoval(pad, kWho), std::nullopt);

  ASSERT_EQ(run.RequestExit(), Session::Exit::kEnding);
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"),
            "\x97\xe9\x96\xd8\r\n\x90\x56\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  EXPECT_FALSE(std::filesystem::exists(Journal()));
}

// Each running copy keeps a journal of its own in the state folder, held by
// the lock on it alone; the second's goes at its confirmed exit, and the
// first's stays as it was. Nothing is written to the memo folder for it.
TEST_F(NextStart, NothingLeftAsksNothingAndASecondCopyKeepsAJournalOfItsOwn) {
  MemoPad firstPad, secondPad;
  FakeDialogs dialogs;
  Session first(firstPad, dialogs, stateFolder);
  first.Shown();
  ASSERT_TRUE(first.KeepsJournal());
  firstPad.memo.Set(u"first");
  first.AfterEvent();

  Session other(secondPad, dialogs, stateFolder);
  other.Shown();
  ASSERT_TRUE(other.KeepsJournal());
  EXPECT_TRUE(dialogs.shown.empty()) << "asked about the first copy's journal";
  EXPECT_EQ(secondPad.memo.Text(), u"");
  secondPad.memo.Set(u"second");
  other.AfterEvent();
  EXPECT_EQ(Kept(1), (JournalState{u"first", {}, place.memoFolder}));
  EXPECT_EQ(Kept(2), (JournalState{u"second", {}, place.memoFolder}));
  EXPECT_EQ(JournalsBeside(place.first), (std::vector<int>{1, 2}));
  EXPECT_EQ(NamesInFolder(stateFolder).size(), 2u) << "files beside the journals";
  EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{});

  const std::string firstBefore = ReadBytes(Journal(1));
  ASSERT_EQ(other.RequestExit(), Session::Exit::kEnding);
  EXPECT_FALSE(std::filesystem::exists(Journal(2)));
  EXPECT_EQ(ReadBytes(Journal(1)), firstBefore);
  // A frame close keeps the unsaved memo for the next start to offer.
  first.CloseMainWindow();
  EXPECT_EQ(Kept(1).memo, u"first");
  EXPECT_EQ(NamesInFolder(stateFolder).size(), 1u);
  EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{});
}

// A journal is its memo folder's: a start in another folder neither offers
// nor touches it, and the next start in its own folder offers it.
TEST_F(NextStart, AJournalIsOfferedInItsOwnFolderAndNoOther) {
  LeaveJournal({u"机Aのメモ", {{kWho, u"青木"}}});
  const std::string left = ReadBytes(Journal());
  TempFolder elsewhere;
  {
    testing::ScopedCurrentFolder inOther(elsewhere.path());
    const JournalPlace otherPlace = PlaceJournals(stateFolder).value();
    EXPECT_NE(otherPlace.first, place.first);
    MemoPad pad;
    FakeDialogs dialogs(kYes);
    auto run = ShownRun(pad, dialogs, stateFolder);
    ASSERT_TRUE(run->KeepsJournal());
    EXPECT_TRUE(dialogs.shown.empty()) << "another folder's memo was offered";
    EXPECT_EQ(pad.slots[kWho].EntryCount(), 0u);
    pad.memo.Set(u"机Bのメモ");
    run->AfterEvent();
    EXPECT_EQ(ParseJournal(ReadBytes(otherPlace.first)),
              (JournalState{u"机Bのメモ", {}, otherPlace.memoFolder}));
    EXPECT_EQ(ReadBytes(Journal()), left);
  }
  MemoPad pad;
  FakeDialogs dialogs(kYes);
  auto run = ShownRun(pad, dialogs, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(pad.memo.Text(), u"机Aのメモ");
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"青木"});
}

// The journals' place: one name for each memo folder, however the folder
// is named, and the memo folder's whole path in every journal written there.
TEST_F(NextStart, EachFolderHasJournalsOfItsOwnHoweverItIsNamed) {
  const std::string full = FullFolderPath(".");
  EXPECT_EQ(place.memoFolder, full);
  EXPECT_EQ(PlaceJournals(stateFolder, testing::PathText(dir.path()))->first, place.first);
  EXPECT_EQ(PlaceJournals(stateFolder, testing::PathText(dir.path() / "."))->first, place.first);
  TempFolder sub;
  std::filesystem::create_directory(sub.path() / "a");
  const JournalPlace a = PlaceJournals(stateFolder, sub / "a").value();
  EXPECT_EQ(PlaceJournals(stateFolder, testing::PathText(sub.path() / "a" / ".." / "a"))->first, a.first);
  EXPECT_NE(a.first, place.first);
  EXPECT_EQ(testing::FromPathText(a.first).parent_path(), testing::FromPathText(place.first).parent_path());
  EXPECT_EQ(PlaceJournals(stateFolder, sub / "missing"), std::nullopt);

  MemoPad pad;
  FakeDialogs dialogs;
  auto run = ShownRun(pad, dialogs, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  EXPECT_EQ(Kept().folder, full);
}

// Journals the earlier version left in the memo folder, beside
// "Mivona.dat", are offered once as if they were the state folder's, then
// go with their lock files: one with no lock file, and one whose lock file a
// process of this machine that has ended left. One that another machine's
// running copy holds by its fresh lock file is left as it is.
TEST_F(NextStart, EarlierJournalsAreOfferedOnceAndGoFromTheMemoFolder) {
  LeaveJournal({u"今の版のメモ", {{kWho, u"青木"}}});
  LeaveEarlierJournal({u"前の版のメモ", {{kWho, u"馬場"}, {kTel, u"内線", 0}}});
  LeaveEarlierJournal({u"前の版の二つ目", {}}, 2);
  const long gone = testing::EndedProcessId();
  WriteBytes(LockFile::LockPathOf(EarlierJournal(2)), "user " + UserName() + "\nhost " + MachineName() +
                                                          "\npid " + std::to_string(gone) +
                                                          "\ntime 2026-12-13T09:05:07Z\n");
  LeaveEarlierJournal({u"机Bのメモ", {{kWho, u"机B"}}}, 3);
  const std::string heldLock = LockFile::LockPathOf(EarlierJournal(3));
  WriteBytes(heldLock, "user " + UserName() + "\nhost desk-b\npid 1\ntime 2026-12-13T09:05:07Z\n");
  const std::string heldBefore = ReadBytes(EarlierJournal(3));

  MemoPad pad;
  pad.slots[kTel].AddEntry(u"内線");
  FakeDialogs dialogs(kYes);
  auto run = ShownRun(pad, dialogs, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].text, kRestoreQuestion);
  EXPECT_EQ(pad.memo.Text(), u"今の版のメモ\r\n前の版のメモ\r\n前の版の二つ目");
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"馬場", u"青木"}));
  EXPECT_EQ(pad.slots[kTel].EntryCount(), 0u);
  EXPECT_EQ(Kept(), Expected(pad));
  EXPECT_EQ(JournalsBeside(place.first), std::vector<int>{1});
  for (const int number : {1, 2}) {
    EXPECT_FALSE(std::filesystem::exists(testing::FromPathText(EarlierJournal(number)))) << number;
    EXPECT_FALSE(std::filesystem::exists(testing::FromPathText(LockFile::LockPathOf(EarlierJournal(number)))))
        << number;
  }
  EXPECT_EQ(ReadBytes(EarlierJournal(3)), heldBefore);
  EXPECT_TRUE(std::filesystem::exists(testing::FromPathText(heldLock)));

  // Offered once: the next start, its lock file gone too, offers only that.
  ASSERT_EQ(run->RequestExit(), Session::Exit::kEnding);
  std::filesystem::remove(testing::FromPathText(heldLock));
  MemoPad next;
  FakeDialogs again(kYes);
  run = ShownRun(next, again, stateFolder);
  ASSERT_TRUE(run->KeepsJournal());
  ASSERT_EQ(again.shown.size(), 1u);
  EXPECT_EQ(next.memo.Text(), u"机Bのメモ");
  EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{});
}

// A state folder that is not the user's own folder, or that cannot be made,
// keeps no journal: the user is told once, and the run goes on without one.
TEST_F(NextStart, AStateFolderThatCannotBeTheUsersOwnKeepsNoJournal) {
  WriteBytes(states / "a file", "x");
  for (const std::string& folder : {states / "a file", states / "a file/mivona", std::string()}) {
    MemoPad pad;
    FakeDialogs dialogs;
    auto run = ShownRun(pad, dialogs, folder);
    EXPECT_FALSE(run->KeepsJournal()) << folder;
    EXPECT_EQ(dialogs.shown, std::vector<FakeDialogs::Shown>{kCannotKeepBox}) << folder;
    run->DesktopSessionEnds();
  }
  EXPECT_EQ(ReadBytes(states / "a file"), "x");
  EXPECT_EQ(HiddenInMemoFolder(), std::vector<std::string>{});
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
    auto run = ShownRun(pad, dialogs, stateFolder);
    ASSERT_TRUE(run->KeepsJournal());
    pad.memo.Set(u"saved");
    pad.memo.MarkSaved();
    if (c.unsavedMemo) pad.memo.Set(u"unsaved");
    pad.slots[kWho].SetText(u"田中");
    AddMessage(pad, dialogs);
    if (!c.unsavedMemo) pad.memo.MarkSaved();
    run->AfterEvent();
    switch (c.way) {
      case kConfirmedExit:
        ASSERT_EQ(run->RequestExit(), Session::Exit::kEnding);
        break;
      case kFrameClose:
        run->CloseMainWindow();
        break;
      case kSessionEnd:
        run->DesktopSessionEnds();
        break;
    }
    run.reset();
    const std::string name = "way " + std::to_string(c.way) + (c.unsavedMemo ? " unsaved" : " saved");
    ASSERT_EQ(std::filesystem::exists(Journal()), c.journalStays) << name;
    if (!c.journalStays) continue;
    JournalState left = Kept();
    if (left.memo) left.memo = left.memo->substr(0, 7);  // the message follows
    JournalState expected = c.left;
    expected.folder = place.memoFolder;
    EXPECT_EQ(left, expected) << name;
    std::filesystem::remove(Journal());
  }
}

TEST(Session, ExitThatCannotSaveTheHistoriesStopsAndSaysSo) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  MemoPad pad;
  testing::FakeDialogs dialogs(kYes);
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session session(pad, dialogs, "");
  session.Start(browser, clock);
  std::filesystem::create_directory("Mivona.dat");  // nothing can be written in its place
  EXPECT_EQ(session.RequestExit(), Session::Exit::kFailed);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (testing::FakeDialogs::Shown{u"終了できません。", 16, u"Mivona "}));
  EXPECT_FALSE(session.Ending());

  std::filesystem::remove("Mivona.dat");
  dialogs.shown.clear();
  EXPECT_EQ(session.RequestExit(), Session::Exit::kEnding);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file("Mivona.dat"));
}

}  // namespace
}  // namespace mivona
