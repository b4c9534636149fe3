// "Mivona.dat": its format, its reading and writing, and the merge with what another copy wrote.
#include "files/history_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/cp932.h"
#include "files/session.h"
#include "files/utf8.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using Lists = PhraseLists;
struct ParseCase {
  const char* name;
  std::u16string text;
  Lists expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseHistory : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHistory, Lists) {
  const std::string bytes = EncodeCp932(GetParam().text);
  EXPECT_EQ(ParsePhraseHistory(bytes), GetParam().expected);

  // The same bytes in pieces of every size, as reads hand them on: a line or
  // a CR LF split between two pieces reads as one.
  for (std::size_t size = 1; size <= bytes.size(); ++size) {
    Lists lists;
    HistoryReader reader([&](Slot slot, std::string_view line) { lists[slot].push_back(DecodeCp932(line)); });
    for (std::size_t at = 0; at < bytes.size(); at += size)
      reader.Feed(std::string_view(bytes).substr(at, size));
    reader.Finish();
    ASSERT_EQ(lists, GetParam().expected) << "pieces of " << size;
  }

  // And from a file, after what the lists already held.
  TempFolder dir;
  WriteBytes(dir / "Mivona.dat", bytes);
  MemoPad pad;
  pad.slots[kWho].AddEntry(u"前から");
  HistoryFile history{dir / "Mivona.dat"};
  ASSERT_EQ(LoadPhraseHistory(pad, history), HistoryLoad::kLoaded);
  Lists expected = GetParam().expected;
  expected[kWho].insert(expected[kWho].begin(), u"前から");
  for (std::size_t s = 0; s < kSlotCount; ++s) EXPECT_EQ(pad.slots[s].Entries(), expected[s]) << "slot " << s;
}

std::u16string Separators(int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += u",\r\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    HistoryFile, ParseHistory,
    ::testing::Values(ParseCase{"EmptyFile", u"", {}},
                      ParseCase{"NoSeparatorsAllInFirstSlot", u"a\r\nb\r\nc\r\n", {{{u"a", u"b", u"c"}}}},
                      ParseCase{"TwoEntriesAnEmptySectionAndOneEntry",
                                u"田中\r\n鈴木\r\n,\r\n,\r\n見積\r\n,\r\n,\r\n,\r\n,\r\n",
                                {{{u"田中", u"鈴木"}, {}, {u"見積"}}}},
                      ParseCase{"LastLineWithoutLineEnd", u"a\r\n,\r\nb", {{{u"a"}, {u"b"}}}},
                      ParseCase{"EmptyLinesAreEntries", u"\r\n\r\n,\r\nx", {{{u"", u""}, {u"x"}}}},
                      ParseCase{"LoneLfAndLoneCr", u"a\nb\rc\r\n\r,\nd", {{{u"a", u"b", u"c", u""}, {u"d"}}}},
                      ParseCase{"LoneCrsToTheEnd", u"a\r,\r\r\nb\r", {{{u"a"}, {u"", u"b"}}}},
                      ParseCase{"CommaWithSpacesIsAnEntry", u" ,\r\n,,\r\n", {{{u" ,", u",,"}}}},
                      ParseCase{"AfterSeventhSeparatorIgnored",
                                Separators(6) + u"tel\r\n,\r\nignored\r\n,\r\nignored",
                                {{{}, {}, {}, {}, {}, {}, {u"tel"}}}},
                      ParseCase{"CounterDoesNotWrapPast255", Separators(256) + u"wrapped\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

MemoPad PadWith(const Lists& lists) {
  MemoPad pad;
  for (std::size_t s = 0; s < kSlotCount; ++s)
    for (const auto& e : lists[s]) pad.slots[s].AddEntry(e);
  return pad;
}

Lists ListsOf(const MemoPad& pad) {
  Lists lists;
  for (std::size_t s = 0; s < kSlotCount; ++s) lists[s] = pad.slots[s].Entries();
  return lists;
}

TEST(HistoryFile, SavesTheExactBytes) {
  TempFolder dir;
  MemoPad pad = PadWith({{{u"田中", u"鈴木"}, {}, {u"見積"}}});
  HistoryFile history{dir / "Mivona.dat"};
  ASSERT_TRUE(SavePhraseHistory(pad, history));
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"),
            "\x93\x63\x92\x86\r\n\x97\xE9\x96\xD8\r\n,\r\n,\r\n\x8C\xA9\x90\xCF\r\n,\r\n,\r\n,\r\n,\r\n");
  // Writing walks the lists by selection, so each slot ends on its last entry.
  EXPECT_EQ(pad.slots[kWho].Text(), u"鈴木");
  EXPECT_EQ(pad.slots[kNotes].Selection(), 0u);
  EXPECT_EQ(pad.slots[kTel].Text(), u"");
}

TEST(HistoryFile, SaveThenLoadGivesBackTheLists) {
  TempFolder dir;
  const Lists lists{{{u"田中", u"", u"髙橋～"},
                     {u"山田"},
                     {},
                     {u"電話がありました。", u"  "},
                     {u"ABC社"},
                     {},
                     {u"内線12", u"03-1234-5678"}}};
  MemoPad saved = PadWith(lists);
  HistoryFile history{dir / "Mivona.dat"};
  ASSERT_TRUE(SavePhraseHistory(saved, history));
  MemoPad loaded;
  loaded.slots[kWho].SetText(u"typed");
  ASSERT_EQ(LoadPhraseHistory(loaded, history), HistoryLoad::kLoaded);
  EXPECT_EQ(ListsOf(loaded), lists);
  EXPECT_EQ(loaded.slots[kWho].Text(), u"typed");
}

TEST(HistoryFile, AnEntryThatIsACommaStaysInTheListButNotInTheFile) {
  TempFolder dir;
  const Lists lists{{{u"a", u",", u"b"}, {u"c"}, {}, {}, {}, {}, {u","}}};
  MemoPad saved = PadWith(lists);
  HistoryFile history{dir / "Mivona.dat"};
  ASSERT_TRUE(SavePhraseHistory(saved, history));
  EXPECT_EQ(ListsOf(saved), lists);
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"), "a\r\nb\r\n,\r\nc\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  MemoPad loaded;
  LoadPhraseHistory(loaded, history);
  EXPECT_EQ(ListsOf(loaded), (Lists{{{u"a", u"b"}, {u"c"}}}));
}

TEST(HistoryFile, AFailedSaveLeavesTheFieldsAsTyped) {
  TempFolder dir;
  MemoPad pad = PadWith({{{u"田中", u"鈴木"}}});
  pad.slots[kWho].SetText(u"typed");
  std::filesystem::create_directory(dir / "Mivona.dat");
  HistoryFile history{dir / "Mivona.dat"};
  EXPECT_FALSE(SavePhraseHistory(pad, history));
  EXPECT_EQ(pad.slots[kWho].Text(), u"typed");
  EXPECT_FALSE(pad.slots[kWho].Selection().has_value());
}

TEST(HistoryFile, ReadsInvalidBytesAsReplacementCharacters) {
  TempFolder dir;
  WriteBytes(dir / "Mivona.dat", "ok\r\n\x81\xFF\r\n,\r\n\x93\x63\x92\x86");
  MemoPad pad;
  HistoryFile history{dir / "Mivona.dat"};
  ASSERT_EQ(LoadPhraseHistory(pad, history), HistoryLoad::kLoaded);
  EXPECT_EQ(ListsOf(pad), (Lists{{{u"ok", u"\uFFFD\uFFFD"}, {u"田中"}}}));
}

TEST(HistoryFile, MissingAndUnreadableFilesGiveEmptyLists) {
  TempFolder dir;
  MemoPad pad;
  HistoryFile missing{dir / "Mivona.dat"};
  EXPECT_EQ(LoadPhraseHistory(pad, missing), HistoryLoad::kMissing);
  EXPECT_FALSE(missing.unreadable);
  std::filesystem::create_directory(dir / "folder.dat");
  HistoryFile folder{dir / "folder.dat"};
  EXPECT_EQ(LoadPhraseHistory(pad, folder), HistoryLoad::kUnreadable);
  EXPECT_TRUE(folder.unreadable);
  EXPECT_EQ(ListsOf(pad), Lists{});
}

TEST(HistoryFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder dir;
  MemoPad pad = PadWith({{{u"new"}}});
  // The target is a folder: the rename cannot replace it.
  std::filesystem::create_directory(dir / "Mivona.dat");
  HistoryFile folder{dir / "Mivona.dat"};
  EXPECT_FALSE(SavePhraseHistory(pad, folder));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Mivona.dat"));
  // The folder does not exist: no temporary file can be made.
  HistoryFile missing{dir / "missing/Mivona.dat"};
  EXPECT_FALSE(SavePhraseHistory(pad, missing));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// What AddMessage does to a slot: the phrase in its list, and kept for the
// next write of the histories.
void Record(MemoPad& pad, Slot slot, const std::u16string& phrase) {
  pad.slot(slot).SetText(phrase);
  RecordInHistory(pad.slot(slot), pad.historyKeeps);
  pad.unwrittenPhrases.Add({slot, phrase});
}

// "Mivona.dat" is code page 932. A phrase with characters it cannot hold
// is told of once, as it goes into its history, and kept whole in the
// memo; it is matched against its list by what the file keeps, so three
// runs that record it leave one entry. 髙 and 﨑 are in code page 932.
TEST(HistoryCharacters, APhraseIsInTheFileOnceAsTheFileKeepsIt) {
  const struct {
    std::u16string phrase, lost, kept;
  } cases[] = {
      {u"𠮷野様", u"𠮷", u"?野様"},
      {u"田中😀😀", u"😀", u"田中??"},
      {u"髙﨑様", u"", u"髙﨑様"},
      {u"?", u"", u"?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EncodeUtf8(c.phrase));
    TempFolder dir;
    const testing::ScopedCurrentFolder inDir(dir.path());
    for (int run = 1; run <= 3; ++run) {
      MemoPad pad;
      HistoryFile history;
      ASSERT_NE(LoadPhraseHistory(pad, history), HistoryLoad::kUnreadable);
      pad.slot(kWho).SetText(c.phrase);
      testing::FakeDialogs dialogs;
      AddMessage(pad, dialogs);
      EXPECT_NE(pad.memo.Text().find(c.phrase + u"から"), std::u16string::npos) << run;
      std::vector<testing::FakeDialogs::Shown> told(dialogs.shown.begin() + 1, dialogs.shown.end());
      if (run == 1 && !c.lost.empty()) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, u"履歴に保存できない文字（" + c.lost +
                                    u"）は、履歴では「?」に置き換わります（「" + c.kept + u"」）。");
        EXPECT_EQ(told[0].style, kIconExclamation);
      } else {
        EXPECT_TRUE(told.empty()) << run;
      }
      ASSERT_TRUE(SavePhraseHistory(pad, history));
      EXPECT_EQ(ParsePhraseHistory(ReadBytes(kHistoryFileName))[kWho], std::vector<std::u16string>{c.kept})
          << run;
    }
  }
}

struct MergeCase {
  const char* name;
  // What the other copy did to the file after this run read it; none: nothing.
  std::function<void(const std::string& path)> otherCopy;
  Lists expected;
  bool unreadableAtStart = false;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// Another copy of the program, started with the same file, records its
// phrases and ends first.
std::function<void(const std::string&)> OtherCopyRecords(std::vector<RecordedPhrase> phrases) {
  return [phrases](const std::string& path) {
    MemoPad other;
    HistoryFile history{path};
    ASSERT_EQ(LoadPhraseHistory(other, history), HistoryLoad::kLoaded);
    for (const RecordedPhrase& p : phrases) Record(other, p.slot, p.text);
    ASSERT_TRUE(SavePhraseHistory(other, history));
  };
}

class HistoryMerge : public ::testing::TestWithParam<MergeCase> {};

// The file at start: 田中 and 鈴木 from whom, 見積 about what. This run
// records 佐藤 from whom, 鈴木 again and 電話あり in what happened, and ends.
TEST_P(HistoryMerge, TheExitRecordsThisRunsPhrasesOntoWhatTheFileHolds) {
  const MergeCase& c = GetParam();
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  const std::string start =
      "\x93\x63\x92\x86\r\n\x97\xE9\x96\xD8\r\n,\r\n,\r\n\x8C\xA9\x90\xCF\r\n,\r\n,\r\n,\r\n,\r\n";
  WriteBytes("Mivona.dat", start);
  // A file that could not be read at the start: a folder under its name,
  // gone again before the other copy writes the file.
  if (c.unreadableAtStart) {
    std::filesystem::rename("Mivona.dat", "aside");
    std::filesystem::create_directory("Mivona.dat");
  }
  MemoPad pad;
  testing::FakeDialogs dialogs;
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session session(pad, dialogs, "");
  ASSERT_EQ(session.Start(browser, clock),
            c.unreadableAtStart ? HistoryLoad::kUnreadable : HistoryLoad::kLoaded);
  if (c.unreadableAtStart) {
    std::filesystem::remove("Mivona.dat");
    std::filesystem::rename("aside", "Mivona.dat");
  }
  Record(pad, kWho, u"佐藤");
  Record(pad, kWho, u"鈴木");
  Record(pad, kWhat, u"電話あり");
  const Lists shown = ListsOf(pad);
  const std::string todays = FormatPhraseHistory(pad);
  if (c.otherCopy) c.otherCopy("Mivona.dat");
  const std::string before = ReadBytes("Mivona.dat");

  session.DesktopSessionEnds();
  if (c.unreadableAtStart) {
    EXPECT_EQ(ReadBytes("Mivona.dat"), before);
    return;
  }
  if (!c.otherCopy) {
    EXPECT_EQ(ReadBytes("Mivona.dat"), todays);
  }
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), c.expected);
  EXPECT_EQ(ListsOf(pad), shown) << "the lists on screen changed";
  EXPECT_TRUE(pad.unwrittenPhrases.List().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "a lock file stayed";
}

INSTANTIATE_TEST_SUITE_P(
    HistoryFile, HistoryMerge,
    ::testing::Values(
        MergeCase{
            "NothingElseWroteIt", nullptr, {{{u"佐藤", u"田中", u"鈴木"}, {}, {u"見積"}, {u"電話あり"}}}},
        MergeCase{"AnotherCopyAddedPhrasesInSeveralSlots",
                  OtherCopyRecords({{kWho, u"山本"}, {kNotes, u"納期"}, {kTel, u"内線12"}, {kWho2, u"課長"}}),
                  {{{u"佐藤", u"山本", u"田中", u"鈴木"},
                    {u"課長"},
                    {u"納期", u"見積"},
                    {u"電話あり"},
                    {},
                    {},
                    {u"内線12"}}}},
        MergeCase{"BothRecordedTheSamePhrases",
                  OtherCopyRecords({{kWhat, u"電話あり"}, {kWho, u"佐藤"}, {kWho, u"山本"}}),
                  {{{u"山本", u"佐藤", u"田中", u"鈴木"}, {}, {u"見積"}, {u"電話あり"}}}},
        MergeCase{"TheFileBecameShorter",
                  [](const std::string& path) { WriteBytes(path, "\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n"); },
                  {{{u"鈴木", u"佐藤", u"田中"}, {}, {}, {u"電話あり"}}}},
        MergeCase{"TheFileVanished",
                  [](const std::string& path) { std::filesystem::remove(path); },
                  {{{u"佐藤", u"田中", u"鈴木"}, {}, {u"見積"}, {u"電話あり"}}}},
        MergeCase{"AFileUnreadableAtStartStaysAsItIs", OtherCopyRecords({{kWho, u"山本"}}), {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry this run took out of its list stays out of the merged file, at
// whatever place the other copy's phrases moved it to; the other copy's
// phrase stays.
TEST(HistoryMerge, AnEntryThisRunRemovedStaysRemoved) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  WriteBytes("Mivona.dat", "\x93\x63\x92\x86\r\n\x97\xE9\x96\xD8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  MemoPad pad;
  testing::FakeDialogs dialogs;
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session session(pad, dialogs, "");
  ASSERT_EQ(session.Start(browser, clock), HistoryLoad::kLoaded);
  ASSERT_TRUE(RemoveFromHistory(pad, kWho, 1));  // 鈴木
  OtherCopyRecords({{kWho, u"山本"}})("Mivona.dat");
  session.DesktopSessionEnds();
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), (Lists{{{u"山本", u"田中"}}}));
}

}  // namespace
}  // namespace mivona
