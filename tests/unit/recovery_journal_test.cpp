// The recovery journal: its format, what it keeps as the memo and the phrases change, and the lock
// between two programs.
#include "files/recovery_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "support/test_support.h"
#include "unit/journal_test_support.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
TEST(JournalFormat, HoldsAnyTextExactly) {
  const std::u16string odd{u'\0', u'\r', u'\n', 0xD800, u'x', 0xDFFF, 0xFFFF, 0xFEFF, u'田'};
  for (const JournalState& state : {
           JournalState{},
           JournalState{u"", {}},
           JournalState{odd, {{kWho, u"田中"}, {kTel, odd}, {kWho, u""}, {kDoing, u","}}},
           JournalState{std::nullopt, {{kNotes, u"見積"}}},
           JournalState{u"メモ", {{kWho, u"田中"}}, "/home/a/メモ"},
           JournalState{std::nullopt, {}, "C:\\Users\\a\\Mivona"},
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
  journal->WriteAnew(pad);
  std::vector<std::pair<std::size_t, JournalState>> states{
      {ReadBytes(dir / "j").size(), testing::JournalExpected(pad)}};
  auto step = [&](const std::function<void()>& change) {
    change();
    journal->Sync(pad);
    states.emplace_back(ReadBytes(dir / "j").size(), testing::JournalExpected(pad));
  };
  step([&] { pad.memo.Append(u"一行目\r\n"); });
  step([&] { pad.unwrittenPhrases.Add({kWho, u"田中"}); });
  step([&] { pad.unwrittenPhrases.Add({kWho, u"鈴木", 1}); });
  step([&] { pad.memo.Set(u"一行目\r\n二行目"); });
  step([&] { pad.memo.Set(u"1行目\r\n二行目"); });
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
  journal->WriteAnew(pad);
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
        pad.memo.Set(text);
        break;
      }
      case 4:
        pad.unwrittenPhrases.Add({static_cast<Slot>(rng() % kSlotCount), piece()});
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
    ASSERT_EQ(ParseJournal(bytes), testing::JournalExpected(pad)) << "round " << round;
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
  pad.memo.Set(std::u16string(2000, u'b'));
  ASSERT_TRUE(journal->WriteAnew(pad));
  const std::size_t stateBytes = FormatJournal(testing::JournalExpected(pad)).size();
  ASSERT_EQ(ReadBytes(dir / "j").size(), stateBytes);
  const std::size_t limit = 4 * stateBytes + 64 * 1024;
  std::size_t before = stateBytes;
  bool rewritten = false;
  for (int round = 0; round < 100 && !rewritten; ++round) {
    pad.memo.Set(std::u16string(1000, round % 2 ? u'b' : u'a') + std::u16string(1000, u'b'));
    ASSERT_TRUE(journal->Sync(pad));
    const std::size_t size = ReadBytes(dir / "j").size();
    rewritten = size < before;
    if (rewritten) {
      EXPECT_GT(before + 2017, limit) << "written anew before its bytes passed the limit";
      EXPECT_EQ(size, FormatJournal(testing::JournalExpected(pad)).size());
    } else {
      EXPECT_EQ(size, before + 2017);
      EXPECT_LE(size, limit) << "not written anew once past the limit";
    }
    before = size;
  }
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(ParseJournal(ReadBytes(dir / "j")), testing::JournalExpected(pad));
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
  journal->WriteAnew(pad);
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
  EXPECT_EQ(kept(), testing::JournalExpected(pad));
  ASSERT_EQ(kept().phrases.size(), 4u);

  ASSERT_TRUE(UndoRemoval(pad, kWho));
  journal->Sync(pad);
  EXPECT_EQ(kept(), testing::JournalExpected(pad));
  EXPECT_EQ(kept().phrases,
            (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}, {kWho, u"新"}, {kWho, u"新", 0}}));
  // Later changes append to the journal written anew.
  RemoveFromHistory(pad, kWho, 0);
  journal->Sync(pad);
  EXPECT_EQ(kept(), testing::JournalExpected(pad));
}

TEST(RecoveryJournal, AMessageAppendsLittleToALargeMemo) {
  TempFolder dir;
  auto journal = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(journal);
  MemoPad pad;
  pad.memo.Set(std::u16string(500000, u'字'));
  journal->WriteAnew(pad);
  const std::size_t before = ReadBytes(dir / "j").size();
  pad.slots[kWho].SetText(u"田中");
  FakeDialogs yes(kYes);
  AddMessage(pad, yes);
  journal->Sync(pad);
  EXPECT_LT(ReadBytes(dir / "j").size() - before, 512u);
  EXPECT_EQ(ParseJournal(ReadBytes(dir / "j")), testing::JournalExpected(pad));
}

TEST(RecoveryJournal, OneProgramAtATimeHoldsIt) {
  TempFolder dir;
  auto first = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(first);
  MemoPad pad;
  pad.memo.Set(u"first");
  first->WriteAnew(pad);
  EXPECT_EQ(RecoveryJournal::Open(dir / "j"), nullptr);
  // Written anew, the journal stays locked under its name.
  pad.unwrittenPhrases.Add({kTel, u"内線"});
  first->WriteAnew(pad);
  EXPECT_EQ(RecoveryJournal::Open(dir / "j"), nullptr);
  first.reset();
  auto second = RecoveryJournal::Open(dir / "j");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->HeldWhenOpened(), testing::JournalExpected(pad));
}

}  // namespace
}  // namespace mivona
