#include <gtest/gtest.h>

#include <random>

#include "core/composer.h"
#include "core/line_ends.h"
#include "core/memo_pad.h"
#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"

namespace mivona {
namespace {

using testing::FakeDialogs;

// Held as a std::u16string so the expectations can join it with + and pass it to Lines.
const std::u16string kSep = kSeparatorLine;

// Ends every line with CRLF, the last one included, so Lines({u"a", u""}) gives u"a\r\n\r\n" and
// an empty list gives an empty string.
std::u16string Lines(std::initializer_list<std::u16string> lines) {
  std::u16string text;
  for (const auto& line : lines) text += line + u"\r\n";
  return text;
}

// Sets only each slot's text, not its history; a shorter brace list leaves the remaining
// std::array elements as empty strings.
void FillSlots(MemoPad& pad, std::array<std::u16string, kSlotCount> texts) {
  for (std::size_t s = 0; s < kSlotCount; ++s) pad.slots[s].SetText(texts[s]);
}

TEST(AddMessage, WorkedExampleByteForByte) {
  MemoPad pad;
  pad.dateText = u"2026/12/13 9:05:07";
  FillSlots(pad, {u"田中", u"山田", u"見積", u"電話がありました。", u"ABC社", u"に折り返しお電話ください。",
                  u"内線12"});
  FakeDialogs dialogs(kYes);
  AddMessage(pad, dialogs);

  // Layout with every slot filled: separator, date, separator, caller and recipient on one line,
  // notes, what happened, party joined to the request, the contact after "連絡先：", and a closing
  // separator.
  EXPECT_EQ(pad.memo.Text(),
            Lines({kSep, u"2026/12/13 9:05:07", kSep, u"田中から山田に", u"見積の件で", u"電話がありました。",
                   u"ABC社に折り返しお電話ください。", u"連絡先：内線12", kSep}));
  // Exactly one confirmation box, matched on its text, its style value and its title, including
  // the title's trailing space.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], (FakeDialogs::Shown{u"メモ内容にメッセージを追加しますか？", 260, u"Mivona "}));
  // After the message, each slot's history holds exactly one entry, equal to the slot's text.
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    EXPECT_EQ(pad.slots[s].Entries(), std::vector<std::u16string>{pad.slots[s].Text()}) << "slot " << s;
  }

  // A second message opens with an empty line.
  const std::u16string first = pad.memo.Text();
  // The memo now ends with CRLF, and a further CRLF goes in before the next separator, which gives
  // the empty line.
  AddMessage(pad, dialogs);
  EXPECT_EQ(pad.memo.Text().substr(0, first.size() + 2 + kSep.size()), first + u"\r\n" + kSep);
  // Recording the same caller text a second time does not add a duplicate entry.
  EXPECT_EQ(pad.slots[kWho].EntryCount(), 1u);
}

// Aggregate order matters in the table: recorded names the slots expected to gain one history
// entry, and dateText defaults to "D" unless a case gives it last.
struct ComposeCase {
  const char* name;
  std::u16string memoBefore;
  std::array<bool, kSwitchCount> switches;
  std::array<std::u16string, kSlotCount> texts;
  std::u16string expected;
  std::vector<Slot> recorded;
  std::u16string dateText = u"D";
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

// Eight true values, which MemoPad.StartValues checks as a new pad's switches.
constexpr std::array<bool, kSwitchCount> kAllOn{true, true, true, true, true, true, true, true};
constexpr std::array<bool, kSwitchCount> kAllOff{};
// Turns on only the given switch indexes; OnlyOn({}) gives every switch off.
std::array<bool, kSwitchCount> OnlyOn(std::initializer_list<std::size_t> on) {
  std::array<bool, kSwitchCount> sw{};
  for (auto i : on) sw[i] = true;
  return sw;
}

class ComposeTable : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTable, WritesAndRecords) {
  const ComposeCase& c = GetParam();
  MemoPad pad;
  pad.dateText = c.dateText;
  pad.memo.Set(c.memoBefore);
  pad.switches = c.switches;
  FillSlots(pad, c.texts);
  FakeDialogs dialogs(kYes);
  AddMessage(pad, dialogs);
  EXPECT_EQ(pad.memo.Text(), c.expected);
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    // Slot is compared with the loop's index, so a case lists slots by their enumerators.
    const bool recorded = std::find(c.recorded.begin(), c.recorded.end(), s) != c.recorded.end();
    EXPECT_EQ(pad.slots[s].EntryCount(), recorded ? 1u : 0u) << "slot " << s;
    // Composing never changes a field's text, whether or not the slot was recorded.
    EXPECT_EQ(pad.slots[s].Text(), c.texts[s]) << "slot " << s;
  }
}

// In these tables, switch 0 governs the date line and switch n governs the n-th slot in FillSlots
// order. With nothing written the block is still separator, separator, one empty body line and a
// separator. An empty date with its switch on still gets its own line. An empty caller text ends
// the first body line before the recipient, while a filled caller that is switched off lets the
// recipient take that line. The request follows the same pattern with the party.
INSTANTIATE_TEST_SUITE_P(Composer, ComposeTable,
                         ::testing::Values(ComposeCase{"AllSwitchesOff",
                                                       u"",
                                                       kAllOff,
                                                       {u"a", u"b", u"c", u"d", u"e", u"f", u"g"},
                                                       kSep + u"\r\n" + kSep + u"\r\n\r\n" + kSep + u"\r\n",
                                                       {}},
                                           ComposeCase{"EmptyDateStillWritesItsLine",
                                                       u"",
                                                       OnlyOn({0}),
                                                       {},
                                                       Lines({kSep, u"", kSep, u"", kSep}),
                                                       {},
                                                       u""},
                                           ComposeCase{"RecipientWithoutCallerStartsANewLine",
                                                       u"",
                                                       OnlyOn({1, 2}),
                                                       {u"", u"山田"},
                                                       Lines({kSep, kSep, u"", u"山田に", kSep}),
                                                       {kWho2}},
                                           ComposeCase{"RecipientFollowsHeaderWhenCallerSwitchedOff",
                                                       u"",
                                                       OnlyOn({2}),
                                                       {u"田中", u"山田"},
                                                       Lines({kSep, kSep, u"山田に", kSep}),
                                                       {kWho2}},
                                           ComposeCase{"RequestWithoutPartyOnItsOwnLine",
                                                       u"",
                                                       OnlyOn({6}),
                                                       {u"", u"", u"", u"", u"", u"お電話ください。"},
                                                       Lines({kSep, kSep, u"", u"お電話ください。", kSep}),
                                                       {kDoing}},
                                           ComposeCase{"RequestJoinsWhenPartySwitchedOff",
                                                       u"",
                                                       OnlyOn({6}),
                                                       {u"", u"", u"", u"", u"ABC社", u"お電話ください。"},
                                                       Lines({kSep, kSep, u"お電話ください。", kSep}),
                                                       {kDoing}},
                                           ComposeCase{"SpacesCountAsFilled",
                                                       u"",
                                                       OnlyOn({1}),
                                                       {u"  "},
                                                       Lines({kSep, kSep, u"  から", kSep}),
                                                       {kWho}},
                                           ComposeCase{"EmptySlotsAreSkippedAndNotRecorded",
                                                       u"",
                                                       kAllOn,
                                                       {u"", u"", u"", u"", u"", u"", u"内線5"},
                                                       Lines({kSep, u"D", kSep, u"", u"連絡先：内線5", kSep}),
                                                       {kTel}},
                                           ComposeCase{"MemoWithoutLineEndGetsOne",
                                                       u"memo",
                                                       OnlyOn({}),
                                                       {},
                                                       u"memo\r\n" + Lines({kSep, kSep, u"", kSep}),
                                                       {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every slot filled, one switch off at a time: each switch keeps out its own
// phrase and nothing else, and only the phrases written are recorded.
TEST(AddMessage, EachSwitchAloneOffKeepsOutItsOwnPhrase) {
  // off is the one switch turned off for the row; expected is the whole memo for that row.
  struct Row {
    std::size_t off;
    std::u16string expected;
  };
  const Row rows[] = {
      {0, Lines({kSep, kSep, u"田中から山田に", u"見積の件で", u"電話がありました。",
                 u"ABC社に折り返しお電話ください。", u"連絡先：内線12", kSep})},
      // The recipient still continues the caller's line, which is left out.
      {1, Lines({kSep, u"D", kSep, u"山田に", u"見積の件で", u"電話がありました。",
                 u"ABC社に折り返しお電話ください。", u"連絡先：内線12", kSep})},
      {2, Lines({kSep, u"D", kSep, u"田中から", u"見積の件で", u"電話がありました。",
                 u"ABC社に折り返しお電話ください。", u"連絡先：内線12", kSep})},
      {3, Lines({kSep, u"D", kSep, u"田中から山田に", u"電話がありました。",
                 u"ABC社に折り返しお電話ください。", u"連絡先：内線12", kSep})},
      {4, Lines({kSep, u"D", kSep, u"田中から山田に", u"見積の件で", u"ABC社に折り返しお電話ください。",
                 u"連絡先：内線12", kSep})},
      // Likewise the request continues the line of the party left out.
      {5, Lines({kSep, u"D", kSep, u"田中から山田に", u"見積の件で",
                 u"電話がありました。に折り返しお電話ください。", u"連絡先：内線12", kSep})},
      {6, Lines({kSep, u"D", kSep, u"田中から山田に", u"見積の件で", u"電話がありました。", u"ABC社",
                 u"連絡先：内線12", kSep})},
      {7, Lines({kSep, u"D", kSep, u"田中から山田に", u"見積の件で", u"電話がありました。",
                 u"ABC社に折り返しお電話ください。", kSep})},
  };
  for (const Row& row : rows) {
    MemoPad pad;
    pad.dateText = u"D";
    FillSlots(pad, {u"田中", u"山田", u"見積", u"電話がありました。", u"ABC社", u"に折り返しお電話ください。",
                    u"内線12"});
    pad.switches = kAllOn;
    // Each row starts from all switches on, so exactly one switch is off.
    pad.switches[row.off] = false;
    FakeDialogs dialogs(kYes);
    AddMessage(pad, dialogs);
    EXPECT_EQ(pad.memo.Text(), row.expected) << "chkSelect(" << row.off << ") off";
    // Only the slot governed by the switch that is off stays out of its history; with switch 0
    // (the date) off, all seven slots are recorded.
    for (std::size_t s = 0; s < kSlotCount; ++s)
      EXPECT_EQ(pad.slots[s].EntryCount(), SwitchOf(Slot(s)) == row.off ? 0u : 1u)
          << "chkSelect(" << row.off << ") off, slot " << s;
  }
}

// Answering No leaves the memo and every history untouched, but the confirmation box is still
// shown once.
TEST(AddMessage, NoChangesNothing) {
  MemoPad pad;
  pad.memo.Set(u"keep");
  FillSlots(pad, {u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
  FakeDialogs dialogs(kNo);
  AddMessage(pad, dialogs);
  EXPECT_EQ(pad.memo.Text(), u"keep");
  for (const auto& slot : pad.slots) EXPECT_EQ(slot.EntryCount(), 0u);
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The memo logs its changes for the view: a mark taken before the message reports an append
// starting at index 3, the length of "abc", and a mark taken afterwards reports no change.
TEST(AddMessage, LogsAnAppendForTheView) {
  MemoPad pad;
  pad.memo.Set(u"abc");
  const MemoText::Mark seen = pad.memo.Now();
  FakeDialogs dialogs(kYes);
  AddMessage(pad, dialogs);
  const auto change = pad.memo.ChangeSince(seen);
  EXPECT_EQ(change.kind, MemoText::Change::kAppended);
  EXPECT_EQ(change.from, 3u);
  EXPECT_EQ(pad.memo.ChangeSince(pad.memo.Now()).kind, MemoText::Change::kNone);
}

// The history rule written out step by step with the slot's own operations.
void RecordInHistoryLiterally(PhraseSlot& slot) {
  slot.AddEntry(slot.Text(), 0);
  const std::u16string t = slot.Text();
  const std::size_t n = slot.EntryCount();
  for (std::size_t i = 1; i <= n - 1; ++i) {
    slot.Select(i);
    if (slot.Entry(i) != t) {
      slot.Select(0);
    } else {
      slot.RemoveEntry(0);
      i = slot.EntryCount();
    }
  }
}

// A list and a text before RecordInHistory, and the list expected after it.
struct HistoryCase {
  const char* name;
  std::vector<std::u16string> before;
  std::u16string text;
  std::vector<std::u16string> after;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class HistoryRule : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryRule, LeavesListAndText) {
  const HistoryCase& c = GetParam();
  PhraseSlot slot;
  for (const auto& e : c.before) slot.AddEntry(e);
  slot.SetText(c.text);
  // nullptr means no file conversion: entries are compared with the text as typed.
  RecordInHistory(slot, nullptr);
  EXPECT_EQ(slot.Entries(), c.after);
  EXPECT_EQ(slot.Text(), c.text);
}

// Only the top entry is added and no others are removed: a text equal to any entry leaves the list
// as it was, duplicates included, and the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Slots, HistoryRule,
    ::testing::Values(HistoryCase{"EmptyList", {}, u"A", {u"A"}},
                      HistoryCase{"AlreadyAtBottom", {u"B", u"C"}, u"C", {u"B", u"C"}},
                      HistoryCase{"NewGoesOnTop", {u"B", u"C"}, u"D", {u"D", u"B", u"C"}},
                      HistoryCase{"HandEditedDuplicatesStay", {u"A", u"B", u"A"}, u"B", {u"A", u"B", u"A"}},
                      HistoryCase{"DuplicateAtTop", {u"A", u"B", u"A"}, u"A", {u"A", u"B", u"A"}},
                      HistoryCase{"CaseSensitive", {u"abc"}, u"ABC", {u"ABC", u"abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixed seed keeps failures reproducible. The alphabet includes the empty string and a space,
// lists have 0 to 7 entries, half the rounds select an entry first, and a quarter take the text
// from the list so that matches happen often.
TEST(HistoryRule, MatchesTheLiteralLoopOnGeneratedLists) {
  std::mt19937 rng(20261213);
  const std::vector<std::u16string> alphabet{u"", u"A", u"B", u"田中", u"a", u" "};
  auto pick = [&] { return alphabet[rng() % alphabet.size()]; };
  for (int round = 0; round < 5000; ++round) {
    PhraseSlot fast, literal;
    const std::size_t size = rng() % 8;
    for (std::size_t i = 0; i < size; ++i) {
      const auto e = pick();
      fast.AddEntry(e);
      literal.AddEntry(e);
    }
    if (size > 0 && rng() % 2) {
      const std::size_t sel = rng() % size;
      fast.Select(sel);
      literal.Select(sel);
    }
    const std::u16string text =
        rng() % 4 == 0 && size > 0 ? std::u16string(fast.Entry(rng() % size)) : pick();
    fast.SetText(text);
    literal.SetText(text);

    RecordInHistory(fast, nullptr);
    RecordInHistoryLiterally(literal);
    ASSERT_EQ(fast.Entries(), literal.Entries()) << "round " << round;
    ASSERT_EQ(fast.Text(), literal.Text()) << "round " << round;
    // The selection must agree too, since the literal loop leaves a selection behind.
    ASSERT_EQ(fast.Selection(), literal.Selection()) << "round " << round;
  }
}

// A text equal to an entry does not select it, and an existing selection survives SetText even
// when its entry no longer matches the text.
TEST(PhraseSlot, SettingTheTextNeverSelects) {
  PhraseSlot slot;
  slot.AddEntry(u"A");
  slot.AddEntry(u"B");
  slot.SetText(u"B");
  EXPECT_FALSE(slot.Selection().has_value());
  slot.Select(0);
  slot.SetText(u"B");
  EXPECT_EQ(slot.Selection(), 0u);
  EXPECT_EQ(slot.Text(), u"B");
}

// What the window hands over from a slot's field: a pick from the list is a
// select, anything else a new text; the list never changes.
struct FieldCase {
  const char* name;
  std::optional<std::size_t> selectedBefore;
  std::u16string textBefore;
  std::u16string fieldText;
  // The list index the field reports as picked, if any.
  std::optional<std::size_t> picked;
  std::optional<std::size_t> selectedAfter;
  std::u16string textAfter;
};

class FieldTextRule : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTextRule, SelectsOnlyAPickShownInTheField) {
  const FieldCase& c = GetParam();
  PhraseSlot slot;
  // Two equal entries, at 0 and 2, show that a pick is matched by index, not by text.
  for (const char16_t* entry : {u"田中", u"鈴木", u"田中"}) slot.AddEntry(entry);
  if (c.selectedBefore) slot.Select(*c.selectedBefore);
  slot.SetText(c.textBefore);
  TakeFieldText(slot, c.fieldText, c.picked);
  EXPECT_EQ(slot.Selection(), c.selectedAfter);
  EXPECT_EQ(slot.Text(), c.textAfter);
  EXPECT_EQ(slot.Entries(), (std::vector<std::u16string>{u"田中", u"鈴木", u"田中"}));
}

// A pick selects only when its index is in range and its entry equals the field text, or when it
// is already the selection; in that case a later edit keeps it selected. Typed text, even text
// equal to an entry, clears the selection.
INSTANTIATE_TEST_SUITE_P(
    Slots, FieldTextRule,
    ::testing::Values(
        FieldCase{"PickedEntry", std::nullopt, u"", u"鈴木", 1, 1, u"鈴木"},
        FieldCase{"PickedSecondOfTwoEqual", 0, u"田中", u"田中", 2, 2, u"田中"},
        FieldCase{"PickStillSelectedAndUnchanged", 1, u"鈴木", u"鈴木", 1, 1, u"鈴木"},
        FieldCase{"PickEditedAfterwards", 1, u"鈴木", u"鈴木様", 1, 1, u"鈴木様"},
        FieldCase{"TypedText", std::nullopt, u"", u"佐藤", std::nullopt, std::nullopt, u"佐藤"},
        FieldCase{"TypedTextEqualToAnEntry", std::nullopt, u"", u"鈴木", std::nullopt, std::nullopt, u"鈴木"},
        FieldCase{"PickPastTheList", std::nullopt, u"", u"山田", 5, std::nullopt, u"山田"},
        FieldCase{"PickWhoseEntryDiffers", std::nullopt, u"", u"山田", 1, std::nullopt, u"山田"},
        FieldCase{"NothingChanged", 0, u"田中", u"田中", 0, 0, u"田中"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list keeps its entries' text back to back in one buffer: adding one of
// its own entries while the buffer grows, removing most of a long list (which
// gives the room back) and taking another slot's list leave exactly the
// entries expected.
TEST(PhraseSlot, EntriesStayExactThroughAddingRemovingAndTakingLists) {
  PhraseSlot slot;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back(u"電話" + std::u16string(static_cast<std::size_t>(i % 17), u'ア') + u"様");
    slot.AddEntry(expected.back());
  }
  // Each round copies the i-th entry from the bottom to the top. After i insertions that entry is
  // original entry 2999 - i, so originals 2999 down to 2950 go on top, each passed in as the
  // slot's own entry.
  for (std::size_t i = 0; i < 50; ++i) {
    const std::u16string copy = expected[expected.size() - 1 - i];
    slot.AddEntry(slot.Entry(slot.EntryCount() - 1 - i), 0);
    expected.insert(expected.begin(), copy);
  }
  ASSERT_EQ(slot.Entries(), expected);
  // expected[0] is a copy of original 2950, which is still in the list further down, so Find must
  // return the first of the two.
  EXPECT_EQ(slot.Find(expected[0]), 0u);  // the first of two equal entries
  EXPECT_EQ(slot.Find(u"無い"), std::nullopt);

  // Removing entries above the selected last one moves the selection down with its entry, ending
  // at index 9 of the 10 entries left.
  slot.Select(slot.EntryCount() - 1);
  while (slot.EntryCount() > 10) {
    slot.RemoveEntry(0);
    expected.erase(expected.begin());
  }
  EXPECT_EQ(slot.Entries(), expected);
  EXPECT_EQ(slot.Selection(), 9u);
  EXPECT_EQ(slot.Text(), expected.back());

  // Appending to a slot with no entries takes the list but keeps the slot's own text and gives no
  // selection; the temporary copy leaves slot intact for the move below.
  PhraseSlot empty;
  empty.SetText(u"欄");
  empty.AppendList(PhraseSlot(slot));
  EXPECT_EQ(empty.Entries(), expected);
  EXPECT_EQ(empty.Text(), u"欄");
  EXPECT_EQ(empty.Selection(), std::nullopt);
  // Appended entries follow the slot's own, so "前" stays on top.
  PhraseSlot more;
  more.AddEntry(u"前");
  more.AppendList(std::move(slot));
  expected.insert(expected.begin(), u"前");
  EXPECT_EQ(more.Entries(), expected);
}

// Removing the entry above the selection moves the selection from 3 to 2, still on "3", and keeps
// the text.
TEST(PhraseSlot, RemovingAboveTheSelectionKeepsTextAndFollowsTheEntry) {
  PhraseSlot slot;
  for (auto e : {u"0", u"1", u"2", u"3"}) slot.AddEntry(e);
  slot.Select(3);
  slot.RemoveEntry(0);
  EXPECT_EQ(slot.Text(), u"3");
  EXPECT_EQ(slot.Selection(), 2u);
  EXPECT_EQ(slot.Entry(2), u"3");
}

// Removing an entry from a slot's history, then undoing it; between the
// two, a message may record a phrase in the same slot.
struct RemovalCase {
  const char* name;
  std::vector<std::u16string> before;
  std::u16string text;                 // the field's text
  std::optional<std::size_t> removed;  // nothing: the entry equal to the text, as the field's menu does
  // The list right after the removal.
  std::vector<std::u16string> after;
  // What RemoveFromHistory returns: the entry now at the removed position, the new last one when
  // the last was removed, or nothing when the list becomes empty.
  std::optional<std::size_t> highlighted;
  std::u16string recordedBetween;      // empty: no message before the undo
  std::vector<std::u16string> undone;  // the list after the undo
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class RemovalRule : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalRule, TakesOutTheEntryAndUndoPutsItBack) {
  const RemovalCase& c = GetParam();
  MemoPad pad;
  // The date switch is turned off before any message is composed.
  pad.switches[kDateSwitch] = false;
  PhraseSlot& slot = pad.slot(kWhat);
  for (const auto& e : c.before) slot.AddEntry(e);
  // Another slot's entry checks that the removal and its undo touch only kWhat.
  pad.slot(kWho).AddEntry(u"他の欄");
  slot.SetText(c.text);
  EXPECT_EQ(UndoPosition(pad, kWhat), std::nullopt) << "nothing removed yet";

  // Without an explicit position, the entry equal to the field text is used.
  const std::optional<std::size_t> position = c.removed ? c.removed : EntryOfFieldText(pad, kWhat);
  ASSERT_TRUE(position.has_value());
  const std::u16string entry = c.before[*position];
  EXPECT_EQ(RemoveFromHistory(pad, kWhat, *position), c.highlighted);
  EXPECT_EQ(slot.Entries(), c.after);
  EXPECT_EQ(slot.Text(), c.text);
  EXPECT_EQ(pad.slot(kWho).Entries(), std::vector<std::u16string>{u"他の欄"});
  // The journal of changes not yet written to the history file holds the removal with its slot,
  // text and position.
  EXPECT_EQ(pad.unwrittenPhrases.List(), (std::vector<RecordedPhrase>{{kWhat, entry, *position}}));
  EXPECT_EQ(UndoPosition(pad, kWho), std::nullopt) << "another slot's undo";

  std::vector<RecordedPhrase> recorded;
  if (!c.recordedBetween.empty()) {
    slot.SetText(c.recordedBetween);
    FakeDialogs yes(kYes);
    AddMessage(pad, yes);
    // A recorded phrase appears in the journal with no position.
    recorded.push_back({kWhat, c.recordedBetween});
  }
  const std::vector<std::u16string> beforeUndo = slot.Entries();
  const std::u16string textBeforeUndo = slot.Text();
  const std::optional<std::size_t> back = UndoRemoval(pad, kWhat);
  EXPECT_EQ(slot.Entries(), c.undone);
  EXPECT_EQ(slot.Text(), textBeforeUndo);
  // When the message already put the entry back, the undo changes nothing, returns nothing and
  // leaves the journal unrewritten.
  if (c.undone == beforeUndo) {
    // Nothing to undo: the removal stands, for the journal too.
    EXPECT_EQ(back, std::nullopt);
    EXPECT_EQ(pad.unwrittenPhrases.Rewrites(), 0u);
    return;
  }
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(slot.Entry(*back), entry);
  // The removal is gone from what the history file lacks, as if never made.
  EXPECT_EQ(pad.unwrittenPhrases.List(), recorded);
  EXPECT_EQ(pad.unwrittenPhrases.Rewrites(), 1u);
  EXPECT_EQ(UndoRemoval(pad, kWhat), std::nullopt) << "one level only";
  EXPECT_EQ(slot.Entries(), c.undone);
}

// Undo puts the entry back at its old position, shifted by any phrase the message added on top
// (AfterANewPhrase restores B at 2). If the message recorded the removed phrase itself, it went
// back on top as new, so there is nothing to undo.
INSTANTIATE_TEST_SUITE_P(
    Slots, RemovalRule,
    ::testing::Values(
        RemovalCase{"Top", {u"A", u"B", u"C"}, u"", 0, {u"B", u"C"}, 0, u"", {u"A", u"B", u"C"}},
        RemovalCase{"Middle", {u"A", u"B", u"C"}, u"x", 1, {u"A", u"C"}, 1, u"", {u"A", u"B", u"C"}},
        RemovalCase{"Last", {u"A", u"B", u"C"}, u"", 2, {u"A", u"B"}, 1, u"", {u"A", u"B", u"C"}},
        RemovalCase{"Only", {u"A"}, u"", 0, {}, std::nullopt, u"", {u"A"}},
        RemovalCase{"EqualToTheFieldText",
                    {u"A", u"B", u"C"},
                    u"B",
                    std::nullopt,
                    {u"A", u"C"},
                    1,
                    u"",
                    {u"A", u"B", u"C"}},
        RemovalCase{
            "OneOfTwoEqualEntries", {u"A", u"B", u"A"}, u"", 2, {u"A", u"B"}, 1, u"", {u"A", u"B", u"A"}},
        // A new phrase went on top: the entry goes back between the same neighbours.
        RemovalCase{
            "AfterANewPhrase", {u"A", u"B", u"C"}, u"", 1, {u"A", u"C"}, 1, u"D", {u"D", u"A", u"B", u"C"}},
        RemovalCase{
            "AfterAKnownPhrase", {u"A", u"B", u"C"}, u"", 1, {u"A", u"C"}, 1, u"C", {u"A", u"B", u"C"}},
        RemovalCase{"TheOnlyAfterANewPhrase", {u"A"}, u"", 0, {}, std::nullopt, u"D", {u"D", u"A"}},
        // The message put the phrase back on top: there is nothing to undo.
        RemovalCase{"AfterTheSamePhraseAgain",
                    {u"A", u"B", u"C"},
                    u"",
                    2,
                    {u"A", u"B"},
                    1,
                    u"C",
                    {u"C", u"A", u"B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Removing the selected entry clears the selection but keeps its text in the field.
TEST(RemovalRule, RemovingTheSelectedEntryKeepsTheTextAndAnotherSlotsUndoStands) {
  MemoPad pad;
  for (auto e : {u"A", u"B"}) {
    pad.slot(kWho).AddEntry(e);
    pad.slot(kTel).AddEntry(e);
  }
  pad.slot(kWho).Select(1);
  RemoveFromHistory(pad, kWho, 1);
  EXPECT_EQ(pad.slot(kWho).Text(), u"B");
  EXPECT_EQ(pad.slot(kWho).Selection(), std::nullopt);
  RemoveFromHistory(pad, kTel, 0);
  // Each slot keeps its own undo: undoing kWho returns B to index 1, while kTel's removal stays in
  // the journal.
  EXPECT_EQ(UndoRemoval(pad, kWho), 1u);
  EXPECT_EQ(pad.unwrittenPhrases.List(), (std::vector<RecordedPhrase>{{kTel, u"A", 0}}));
  // A second removal in a slot replaces the first as what an undo takes back.
  RemoveFromHistory(pad, kWho, 0);
  // The list [A,B] loses A and then B; only B, the last one removed, comes back, at 0.
  RemoveFromHistory(pad, kWho, 0);
  EXPECT_EQ(UndoRemoval(pad, kWho), 0u);
  EXPECT_EQ(pad.slot(kWho).Entries(), std::vector<std::u16string>{u"B"});
  EXPECT_EQ(UndoRemoval(pad, kWho), std::nullopt);
  // Once the histories are written, the file lacks the entry for good.
  EXPECT_EQ(UndoPosition(pad, kTel), 0u);
  pad.HistoriesWritten();
  EXPECT_EQ(UndoPosition(pad, kTel), std::nullopt);
  EXPECT_EQ(UndoRemoval(pad, kTel), std::nullopt);
}

// A history file that keeps the basic plane and writes "〜" as "～": what
// the core's rule is given by the files layer.
char16_t KeepsTheBasicPlane(char32_t c) {
  if (c == U'〜') return u'～';
  return c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) ? u'?' : static_cast<char16_t>(c);
}

// A phrase is in its list once as the file keeps it: one the file would
// write as an entry it holds keeps that entry's place, and goes on top only
// when new; the text stays as typed.
TEST(HistoryRule, MatchesPhrasesAsTheFileKeepsThem) {
  const struct {
    const char* name;
    std::vector<std::u16string> before;
    std::u16string text;
    std::vector<std::u16string> after;
  } cases[] = {
      {"as the file read it back", {u"鈴木", u"?野様"}, u"𠮷野様", {u"鈴木", u"?野様"}},
      {"as this run recorded it", {u"𠮷野様"}, u"𠮷野様", {u"𠮷野様"}},
      {"another lost character", {u"𠮷野様"}, u"😀野様", {u"𠮷野様"}},
      {"only a question mark", {u"𠮷"}, u"?", {u"𠮷"}},
      {"a lone surrogate", {u"?"}, u"\xD842", {u"?"}},
      {"a look-alike the file writes", {u"～"}, u"〜", {u"～"}},
      {"new", {u"?野様"}, u"𠮷野", {u"𠮷野", u"?野様"}},
      {"longer", {u"?"}, u"𠮷𠮷", {u"𠮷𠮷", u"?"}},
      {"shorter", {u"??"}, u"𠮷", {u"𠮷", u"??"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhraseSlot slot;
    for (const auto& e : c.before) slot.AddEntry(e);
    slot.SetText(c.text);
    EXPECT_EQ(RecordInHistory(slot, KeepsTheBasicPlane), c.after.size() > c.before.size());
    EXPECT_EQ(slot.Entries(), c.after);
    EXPECT_EQ(slot.Text(), c.text);
  }
  // Each character is mapped on its own: two supplementary characters become "?", and "〜" becomes
  // its look-alike.
  EXPECT_EQ(KeptPhrase(u"𠮷野😀様〜", KeepsTheBasicPlane), u"?野?様～");
  // Lists each lost character once, in order of first appearance; "?" and the look-alike
  // replacement do not count as lost. Without a conversion, nothing is lost.
  EXPECT_EQ(CharactersLost(u"𠮷野😀様𠮷?〜", KeepsTheBasicPlane), u"𠮷😀");
  EXPECT_EQ(CharactersLost(u"𠮷野様", nullptr), u"");
}

// The memo keeps the phrase whole; the user is told once, as it goes into
// its history, which characters the history will hold as "?".
TEST(AddMessage, TellsOnceOfCharactersTheHistoryCannotKeep) {
  MemoPad pad;
  pad.historyKeeps = KeepsTheBasicPlane;
  testing::FakeDialogs dialogs;
  pad.slot(kWho).SetText(u"𠮷野様");
  pad.slot(kWhat).SetText(u"電話がありました。");
  AddMessage(pad, dialogs);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(
      dialogs.shown[1],
      (testing::FakeDialogs::Shown{
          u"履歴に保存できない文字（𠮷）は、履歴では「?」に置き換わります（「?野様」）。", 48, u"Mivona"}));
  EXPECT_NE(pad.memo.Text().find(u"𠮷野様から"), std::u16string::npos);
  EXPECT_EQ(pad.slot(kWho).Entries(), std::vector<std::u16string>{u"𠮷野様"});

  dialogs.shown.clear();
  // The phrase is already in the history, so only the confirmation box is shown the second time.
  AddMessage(pad, dialogs);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(pad.slot(kWho).Entries(), std::vector<std::u16string>{u"𠮷野様"});
}

// A change made again on a list read from the file, as the next start does
// with the journal's.
TEST(ApplyToHistory, RemovesTheEntryAtItsPositionOrTheFirstEqualOne) {
  struct Case {
    std::vector<std::u16string> before;
    RecordedPhrase change;
    std::vector<std::u16string> after;
  };
  // In the second case, position 1 holds B, so the first A, at 0, is removed.
  const Case cases[] = {
      Case{{u"A", u"B", u"A"}, {kWho, u"A", 2}, {u"A", u"B"}},
      Case{{u"A", u"B", u"A"}, {kWho, u"A", 1}, {u"B", u"A"}},
      Case{{u"A", u"B"}, {kWho, u"A", 5}, {u"B"}},
      Case{{u"A", u"B"}, {kWho, u"C", 0}, {u"A", u"B"}},
      Case{{u"A", u"B"}, {kWho, u"B"}, {u"A", u"B"}},
      Case{{u"A", u"B"}, {kWho, u"C"}, {u"C", u"A", u"B"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    PhraseSlot slot;
    for (const auto& e : c.before) slot.AddEntry(e);
    ApplyToHistory(slot, c.change, nullptr);
    EXPECT_EQ(slot.Entries(), c.after) << "case " << i;
  }
  // As the file keeps them: the entry read back from the file is the one
  // this run recorded or removed.
  PhraseSlot slot;
  slot.AddEntry(u"?野様");
  // With the conversion, "𠮷野様" matches the file's "?野様": recording adds nothing, and removing at 0
  // empties the list.
  ApplyToHistory(slot, {kWho, u"𠮷野様"}, KeepsTheBasicPlane);
  EXPECT_EQ(slot.Entries(), std::vector<std::u16string>{u"?野様"});
  ApplyToHistory(slot, {kWho, u"𠮷野様", 0}, KeepsTheBasicPlane);
  EXPECT_TRUE(slot.Entries().empty());
}

// Answering No changes nothing. Answering Yes empties every text except the contact and leaves
// histories and switches alone.
TEST(ClearPhraseSlots, EmptiesAllButTheContactAfterYes) {
  MemoPad pad;
  FillSlots(pad, {u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
  pad.slots[kWho].AddEntry(u"a");
  pad.switches[3] = false;

  FakeDialogs no(kNo);
  ClearPhraseSlots(pad, no);
  EXPECT_EQ(pad.slots[kWho].Text(), u"a");
  ASSERT_EQ(no.shown.size(), 1u);
  EXPECT_EQ(no.shown[0],
            (FakeDialogs::Shown{u"選択欄に表示されているメッセージを消去しますか？", 260, u"Mivona "}));

  FakeDialogs yes(kYes);
  ClearPhraseSlots(pad, yes);
  for (Slot s : {kWho, kWho2, kNotes, kWhat, kWhich, kDoing}) EXPECT_EQ(pad.slot(s).Text(), u"") << s;
  EXPECT_EQ(pad.slot(kTel).Text(), u"g");
  EXPECT_EQ(pad.slot(kWho).EntryCount(), 1u);
  EXPECT_FALSE(pad.switches[3]);
}

// The button is driven by allChecked, not by the switches: 1 turns everything off and sets 0, 0
// turns everything on and sets 1.
TEST(ToggleAllSwitches, FollowsItsOwnFlagNotTheSwitches) {
  MemoPad pad;
  ToggleAllSwitches(pad);
  EXPECT_EQ(pad.switches, kAllOff);
  EXPECT_EQ(pad.checkCaption, u"チェック全選択");
  EXPECT_EQ(pad.allChecked, 0.0f);
  ToggleAllSwitches(pad);
  EXPECT_EQ(pad.switches, kAllOn);
  EXPECT_EQ(pad.checkCaption, u"チェック全解除");
  EXPECT_EQ(pad.allChecked, 1.0f);

  // Switches turned off by hand: the button still turns them off first.
  pad.switches = kAllOff;
  ToggleAllSwitches(pad);
  EXPECT_EQ(pad.switches, kAllOff);
  EXPECT_EQ(pad.checkCaption, u"チェック全選択");

  // A flag that is neither 0 nor 1 leaves the switches and the flag as they were.
  pad.allChecked = 4;
  pad.switches[2] = true;
  ToggleAllSwitches(pad);
  EXPECT_TRUE(pad.switches[2]);
  EXPECT_EQ(pad.allChecked, 4.0f);
}

TEST(FakeDialogs, AnswersOnlyWithTheButtonsOfTheBox) {
  FakeDialogs dialogs(kYes);
  EXPECT_EQ(dialogs.ShowBox(u"q", kStyleConfirm, u"t"), kYes);
  // Unscripted, every other box gets the button that Escape gives.
  EXPECT_EQ(dialogs.ShowBox(u"e", kStyleDriveError, u"t"), kCancel);
  EXPECT_EQ(dialogs.ShowBox(u"f", kStyleOk | kIconCritical, u"t"), kOk);
  dialogs.SetNextAnswers({kRetry});
  // Scripting an answer that the box has no button for ends the test process with this message.
  EXPECT_DEATH(dialogs.ShowBox(u"q", kStyleConfirm, u"t"), "no button that answers 4");
}

TEST(MemoPad, StartValues) {
  MemoPad pad;
  EXPECT_EQ(pad.switches, kAllOn);
  EXPECT_EQ(pad.hlp, 0.0f);
  EXPECT_EQ(pad.lastAnswer, 0.0f);
  EXPECT_EQ(pad.writeLock, 1.0f);
  EXPECT_EQ(pad.allChecked, 1.0f);
  EXPECT_FALSE(pad.saveEnabled);
  EXPECT_EQ(pad.fileEnableCaption, u"書き込み許可");
  // The path text goes into memoPath as given.
  pad.SetFilePathText(u"/tmp/a.txt");
  EXPECT_EQ(pad.memoPath, u"/tmp/a.txt");
}

struct LineCase {
  std::u16string in;
  std::u16string oneLine;
  std::u16string crLf;
};

// OneLinePhrase turns each run of line breaks (CRLF, CR, LF, U+2028, U+2029) into one space, drops
// breaks at either end and keeps spaces as typed. WithCrLfLineEnds turns each break into CRLF,
// with CRLF counted as one break and LF followed by CR counted as two.
TEST(LineEnds, SlotsHoldOneLineAndTheMemoEndsLinesWithCrLf) {
  for (const LineCase& c : std::initializer_list<LineCase>{
           {u"田中", u"田中", u"田中"},
           {u"田中\r\n", u"田中", u"田中\r\n"},
           {u"\n\r\n田中", u"田中", u"\r\n\r\n田中"},
           {u"x\n,", u"x ,", u"x\r\n,"},
           {u"a\r\n\r\nb", u"a b", u"a\r\n\r\nb"},
           {u"a\rb\u2028c\u2029d", u"a b c d", u"a\r\nb\r\nc\r\nd"},
           {u"a \n b", u"a   b", u"a \r\n b"},
           {u"\r\n\u2028", u"", u"\r\n\r\n"},
           {u"\n\r", u"", u"\r\n\r\n"},
           {u"", u"", u""},
       }) {
    EXPECT_EQ(OneLinePhrase(c.in), c.oneLine);
    EXPECT_EQ(WithCrLfLineEnds(c.in), c.crLf);
  }
}

}  // namespace
}  // namespace mivona
