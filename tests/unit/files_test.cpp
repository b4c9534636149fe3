#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <tuple>

#include "core/composer.h"
#include "core/slot_commands.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_desk.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/cp932.h"
#include "files/cp932_system.h"
#include "files/file_io.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/lock_file.h"
#include "files/memo_file.h"
#include "files/memo_format.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/session.h"
#include "files/utf8.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using Lists = PhraseLists;

TEST(Cp932, KnownCharacters) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  for (const Case& c : {Case{u"～", "\x81\x60"}, Case{u"髙", "\xFB\xFC"}, Case{u"田中", "\x93\x63\x92\x86"},
                        Case{u"ｱ", "\xB1"}, Case{u"A,\r\n", "A,\r\n"}, Case{u"①", "\x87\x40"}}) {
    EXPECT_EQ(EncodeCp932(c.text), c.bytes);
    EXPECT_EQ(DecodeCp932(c.bytes), c.text);
  }
}

// The codes where converters part ways, as the program reads and writes them
// on every system: Windows' code page 932, with iconv's extra ways of writing
// JIS forms, and the bytes only Windows reads left invalid.
TEST(Cp932, TheTrickyCodesReadAndWriteAlikeOnEverySystem) {
  struct Decoded {
    std::string bytes;
    std::u16string text;
  };
  for (const Decoded& c : {
           Decoded{"\x5C\x7E", u"\\~"},  // ASCII, not the yen sign and the overline
           Decoded{"\x81\x60\x81\x5C\x81\x61\x81\x7C", u"～―∥－"},
           Decoded{"\x81\x91\x81\x92\x81\xCA", u"￠￡￢"},
           // The NEC row 13 and its duplicates of row 2.
           Decoded{"\x87\x40\x87\x54\x87\x90\x81\xE0\x87\x91\x81\xDF\x87\x9C", u"①Ⅰ≒≒≡≡∪"},
           // The IBM extensions and the NEC-selected copies of them.
           Decoded{"\xFA\x40\xEE\xEF\xFA\x54\xEE\xF9\x81\xCA", u"ⅰⅰ￢￢￢"},
           Decoded{"\xFA\x5C\xED\x40\xFB\xFC", u"纊纊髙"},
           // The user-defined area, half-width katakana.
           Decoded{"\xF0\x40\xF9\xFC\xA1\xDF", u"\uE000\uE757｡ﾟ"},
           // Windows reads 0x80 as U+0080; these bytes are invalid for the program.
           Decoded{"\x80\xA0\xFD\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
           Decoded{"\x85\x40", u"\uFFFD@"},  // a row with no characters
       })
    EXPECT_EQ(DecodeCp932(c.bytes), c.text) << c.bytes;

  struct Encoded {
    std::u16string text;
    std::string bytes;
  };
  for (const Encoded& c : {
           // Duplicates are written as the first: NEC row 13 gives way to row 2,
           // the NEC-selected IBM extensions to IBM's.
           Encoded{u"≒≡∫√⊥∠∵∩∪", "\x81\xE0\x81\xDF\x81\xE7\x81\xE3\x81\xDB\x81\xDA\x81\xE6\x81\xBF\x81\xBE"},
           Encoded{u"￢Ⅰⅰ纊￤黑\uE000", "\x81\xCA\x87\x54\xFA\x40\xFA\x5C\xFA\x55\xFC\x4B\xF0\x40"},
           Encoded{u"～―∥－", "\x81\x60\x81\x5C\x81\x61\x81\x7C"},
           // The JIS forms that Linux's input methods and many pages give, as
           // the characters they look like.
           Encoded{u"〜—‖−¢£¬¥‾", "\x81\x60\x81\x5C\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x5C\x7E"},
           // What only Windows' converter writes, and what no one can.
           Encoded{u"\u0080\uF8F0\uF8F3€¦", "?????"},
       })
    EXPECT_EQ(EncodeCp932(c.text), c.bytes) << std::string(c.bytes);
}

// Every code against the system's own converter: the same, but where the
// table above has the program differ from it.
TEST(Cp932, FollowsTheSystemsConverterForEveryOtherCode) {
  const std::u16string oneWay = u"〜—‖−¢£¬¥‾";
  const std::u16string noCode = u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3";
  const std::string badBytes = "\x80\xA0\xFD\xFE\xFF";
  SystemCp932 system;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t ch = static_cast<char16_t>(c);
    if (oneWay.find(ch) != std::u16string::npos) continue;
    std::string expected = system.Encode(ch);
    if (expected.empty() || noCode.find(ch) != std::u16string::npos) expected.assign(1, '?');
    ASSERT_EQ(EncodeCp932(std::u16string_view(&ch, 1)), expected) << std::hex << c;
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::optional<char16_t> whole = system.Decode(two);
    if (whole) {
      ASSERT_EQ(DecodeCp932(two), std::u16string{*whole}) << std::hex << code;
      continue;
    }
    // Not one character: each byte alone, as the system reads it.
    std::u16string expected;
    for (const char& byte : two) {
      const std::optional<char16_t> alone = system.Decode(std::string_view(&byte, 1));
      expected.push_back(alone && badBytes.find(byte) == std::string::npos ? *alone : u'\uFFFD');
    }
    ASSERT_EQ(DecodeCp932(two), expected) << std::hex << code;
  }
}

TEST(Cp932, UnencodableCharactersBecomeOneQuestionMarkEach) {
  EXPECT_EQ(EncodeCp932(u"a😀b\U00020B9F"), "a?b?");                               // two surrogate pairs
  EXPECT_EQ(EncodeCp932(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");  // a lone surrogate
  EXPECT_EQ(UnencodableCharacters(u"😀a😀€b🙂", 10),
            u"😀€🙂");  // code page 932 has no euro sign
  EXPECT_EQ(UnencodableCharacters(u"😀🙂", 1), u"😀");
  EXPECT_EQ(UnencodableCharacters(u"田中", 10), u"");
}

TEST(Cp932, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(DecodeCp932("a\x80z"), u"a\uFFFDz");
  EXPECT_EQ(DecodeCp932("a\x81"), u"a\uFFFD");          // lead byte cut off at the end
  EXPECT_EQ(DecodeCp932("\x81\r\nb"), u"\uFFFD\r\nb");  // a bad pair does not eat the line end
  EXPECT_EQ(DecodeCp932(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Cp932, LongTextsCrossChunkBoundaries) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) text += (i % 7 == 0) ? u"😀" : u"電話";
  const std::string bytes = EncodeCp932(text);
  std::u16string expected;
  for (int i = 0; i < 100000; ++i) expected += (i % 7 == 0) ? u"?" : u"電話";
  EXPECT_EQ(DecodeCp932(bytes), expected);
}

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

struct PathCase {
  std::u16string folder, file;
  char16_t separator;
  std::u16string expected;
};

TEST(MemoPath, JoinsFolderAndFileUnlessTheFolderIsARoot) {
  for (const PathCase& c : {
           PathCase{u"C:\\memo", u"memo1.txt", u'\\', u"C:\\memo\\memo1.txt"},
           PathCase{u"C:\\", u"memo1.txt", u'\\', u"C:\\memo1.txt"},
           PathCase{u"C:\\memo", u"", u'\\', u"C:\\memo\\"},
           PathCase{u"\\\\server\\share", u"a.txt", u'\\', u"\\\\server\\share\\a.txt"},
           PathCase{u"/", u"memo1.txt", u'/', u"/memo1.txt"},
           PathCase{u"/home/u", u"memo1.txt", u'/', u"/home/u/memo1.txt"},
           PathCase{u"/home/u", u"", u'/', u"/home/u/"},
           PathCase{u"/ab", u"c.txt", u'/', u"/ab/c.txt"},
       }) {
    EXPECT_EQ(JoinFolderAndFile(c.folder, c.file, c.separator), c.expected);
  }
}

TEST(MemoPath, AFoldersParentKeepsTheRootsSeparator) {
  struct Case {
    std::u16string folder;
    char16_t separator;
    std::u16string parent, root;
  };
  for (const Case& c : {
           Case{u"/", u'/', u"", u"/"},
           Case{u"/home", u'/', u"/", u"/"},
           Case{u"/home/u/memo", u'/', u"/home/u", u"/"},
           Case{u"C:\\", u'\\', u"", u"C:\\"},
           Case{u"C:\\Users", u'\\', u"C:\\", u"C:\\"},
           Case{u"C:\\Users\\電話", u'\\', u"C:\\Users", u"C:\\"},
           Case{u"\\\\server\\share\\memo", u'\\', u"\\\\server\\share\\", u"\\\\server\\share\\"},
           Case{u"\\\\server\\share\\memo\\2026", u'\\', u"\\\\server\\share\\memo", u"\\\\server\\share\\"},
           Case{u"\\\\server\\share", u'\\', u"", u"\\\\server\\share"},
           Case{u"memo", u'/', u"", u"memo"},
       }) {
    EXPECT_EQ(ParentFolder(c.folder, c.separator), c.parent) << std::string(c.folder.begin(), c.folder.end());
    EXPECT_EQ(RootOfFolder(c.folder, c.separator), c.root) << std::string(c.folder.begin(), c.folder.end());
  }
}

TEST(MemoPath, ADriveShowsTheStartFolderOnTheStartDriveAndItsRootElsewhere) {
  const std::vector<std::u16string> drives{u"/", u"/media/usb", u"/media/usb/inner"};
  struct Case {
    std::u16string folder, drive;
  };
  for (const Case& c : {Case{u"/home/u/memo", u"/"}, Case{u"/media/usb", u"/media/usb"},
                        Case{u"/media/usb/notes", u"/media/usb"}, Case{u"/media/usbstick", u"/"},
                        Case{u"/media/usb/inner/x", u"/media/usb/inner"}})
    EXPECT_EQ(DriveOfFolder(c.folder, drives, u'/'), c.drive)
        << std::string(c.folder.begin(), c.folder.end());
  EXPECT_EQ(DriveOfFolder(u"/home", {u"/media"}, u'/'), u"");
  EXPECT_EQ(DriveOfFolder(u"D:\\memo", {u"C:\\", u"D:\\"}, u'\\'), u"D:\\");

  EXPECT_EQ(FolderOfDrive(u"/", u"/home/u/memo", drives, u'/'), u"/home/u/memo");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/home/u/memo", drives, u'/'), u"/media/usb");
  EXPECT_EQ(FolderOfDrive(u"/", u"/media/usb/notes", drives, u'/'), u"/");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/media/usb/notes", drives, u'/'), u"/media/usb/notes");
}

using testing::FakeFileBrowser;

TEST(MemoPath, FolderChangeAndFileClickSetThePath) {
  MemoPad pad;
  FakeFileBrowser browser;
  FolderChanged(pad, browser);
  EXPECT_EQ(pad.FilePathText(), u"/memo");
  EXPECT_EQ(pad.memoPath, u"/memo");
  EXPECT_EQ(browser.rereads, 1);
  browser.file = u"a.txt";
  ComposeSelectedPath(pad, browser);
  EXPECT_EQ(pad.memoPath, u"/memo" + std::u16string(1, kPathSeparator) + u"a.txt");
  EXPECT_EQ(pad.candidatePath, pad.memoPath);
}

TEST(MemoPath, DriveErrorRetriesUntilCancel) {
  MemoPad pad;
  FakeFileBrowser browser;
  browser.driveAnswers = {false, false, false};
  testing::FakeDialogs dialogs;
  dialogs.SetNextAnswers({kRetry, kRetry, kCancel});
  DriveChanged(pad, dialogs, browser);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[0], (testing::FakeDialogs::Shown{u"ドライブエラー", 53, u"ドライブエラー"}));
  EXPECT_EQ(pad.lastAnswer, 2.0f);
  EXPECT_EQ(browser.drivesSelectedBack, 1);

  // A retry that succeeds ends the loop without going back.
  browser.driveAnswers = {false, true};
  dialogs.SetNextAnswers({kRetry});
  DriveChanged(pad, dialogs, browser);
  EXPECT_EQ(pad.lastAnswer, 4.0f);
  EXPECT_EQ(browser.drivesSelectedBack, 1);
}

TEST(MemoFile, LinesEachGetALineEnd) {
  struct Case {
    std::string bytes;
    std::u16string memo;
  };
  for (const Case& c :
       {Case{"", u""}, Case{"a", u"a\r\n"}, Case{"a\r\n", u"a\r\n"}, Case{"a\r\n\r\n", u"a\r\n\r\n"},
        Case{"a\nb\rc", u"a\r\nb\r\nc\r\n"}, Case{"\x93\x63\x92\x86", u"田中\r\n"}}) {
    EXPECT_EQ(MemoFromFileBytes(c.bytes), c.memo);
  }
  EXPECT_EQ(MemoToFileBytes(u"田中\r\n"), "\x93\x63\x92\x86\r\n\r\n");
}

class MemoFileCommands : public ::testing::Test {
 protected:
  MemoPad pad;
  MemoStamps stamps;
  FakeFileBrowser browser;
  testing::FakeDialogs dialogs{kYes};
  TempFolder dir;
  void Target(const std::string& name) { pad.SetFilePathText(std::u16string(name.begin(), name.end())); }
};

TEST_F(MemoFileCommands, SaveThenOpenGrowsByOneLineEnd) {
  Target(dir / "memo.txt");
  pad.memo.Set(u"田中から\r\n");
  SaveMemoFile(pad, dialogs, browser, stamps);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "\x93\x63\x92\x86\x82\xA9\x82\xE7\r\n\r\n");
  EXPECT_EQ(browser.rereads, 1);
  OpenMemoFile(pad, dialogs, stamps);
  EXPECT_EQ(pad.memo.Text(), u"田中から\r\n\r\n");
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, u"ファイルを読み込みますか？");
}

TEST_F(MemoFileCommands, FailedOpenLeavesTheMemo) {
  for (const std::string& path : {dir / "missing.txt", testing::PathText(dir.path())}) {
    pad.memo.Set(u"unsaved\r\n");
    dialogs.shown.clear();
    Target(path);
    OpenMemoFile(pad, dialogs, stamps);
    EXPECT_EQ(pad.memo.Text(), u"unsaved\r\n") << path;
    ASSERT_EQ(dialogs.shown.size(), 2u) << path;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
    EXPECT_EQ(pad.lastAnswer, 1.0f);
  }
}

TEST_F(MemoFileCommands, FailedSaveLeavesTheOldFileAndReports) {
  Target(dir / "missing/memo.txt");
  pad.memo.Set(u"x");
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1],
            (testing::FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
  EXPECT_EQ(browser.rereads, 0);
  EXPECT_EQ(pad.lastAnswer, 1.0f);
}

TEST_F(MemoFileCommands, NoMemoIsSavedUnderANameWithAControlCharacter) {
  // Pasted into the path field with its line ends; Windows takes no such name.
  for (const std::string name : {"a\nb.txt", "a\r\nb.txt", "a\tb.txt", "memo.txt\n", "\x1f.txt"}) {
    dialogs.shown.clear();
    Target(dir / name);
    pad.memo.Set(u"x");
    SaveMemoFile(pad, dialogs, browser, stamps);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
    ASSERT_EQ(dialogs.shown.size(), 2u) << name;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
  }
  EXPECT_EQ(browser.rereads, 0);
}

TEST_F(MemoFileCommands, UnsavableCharactersAskFirst) {
  Target(dir / "memo.txt");
  WriteBytes(dir / "memo.txt", "old");
  pad.memo.Set(u"電話😀です🙂😀");
  dialogs.SetNextAnswers({kYes, kNo});
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (testing::FakeDialogs::Shown{u"保存できない文字（😀🙂）は「?"
                                                           u"」に置き換わります。書き込みますか？",
                                                           260, u"Mivona "}));
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "old");

  dialogs.SetNextAnswers({kYes, kYes});
  SaveMemoFile(pad, dialogs, browser, stamps);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "\x93\x64\x98\x62?\x82\xC5\x82\xB7??\r\n");
}

TEST_F(MemoFileCommands, AFileChangedByAnotherSinceItWasOpenedOrSavedAsksBeforeItIsOverwritten) {
  const testing::FakeDialogs::Shown changed{
      u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？", 260,
      u"Mivona "};
  struct Case {
    const char* name;
    const char* before;  // what this run does first: "open", "save" or nothing
    bool otherWrites;    // someone else writes the file after that
    int answer;          // to the new question
    bool asked;          // the new question comes
    const char* left;    // the file afterwards
  };
  for (const Case& c : {
           Case{"opened, then changed, No", "open", true, kNo, true, "the other's longer text"},
           Case{"opened, then changed, Yes", "open", true, kYes, true, "mine\r\n"},
           Case{"saved, then changed, No", "save", true, kNo, true, "the other's longer text"},
           Case{"opened, unchanged", "open", false, kYes, false, "mine\r\n"},
           Case{"saved, unchanged", "save", false, kYes, false, "mine\r\n"},
           Case{"never opened or saved here", "", true, kYes, false, "mine\r\n"},
           Case{"a new file", "new", false, kYes, false, "mine\r\n"},
       }) {
    TempFolder folder;
    const std::string path = folder / "memo.txt";
    MemoPad pad;
    MemoStamps stamps;
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    if (std::string(c.before) != "new") WriteBytes(path, "first");
    dialogs.SetNextAnswers({});
    if (std::string(c.before) == "open") OpenMemoFile(pad, dialogs, stamps);
    if (std::string(c.before) == "save") {
      pad.memo.Set(u"saved");
      SaveMemoFile(pad, dialogs, browser, stamps);
    }
    if (c.otherWrites) WriteBytes(path, "the other's longer text");
    pad.memo.Set(u"mine");
    dialogs.shown.clear();
    if (c.asked) dialogs.SetNextAnswers({kYes, c.answer});
    SaveMemoFile(pad, dialogs, browser, stamps);
    const bool asked = std::find(dialogs.shown.begin(), dialogs.shown.end(), changed) != dialogs.shown.end();
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(ReadBytes(path), c.left) << c.name;
    EXPECT_FALSE(std::filesystem::exists(LockFile::LockPathOf(path))) << c.name;
  }
}

// A file server that keeps times in whole seconds and one inode number for
// a name (sshfs): another desk's write of the same size in the same second
// leaves identity, size and time as they were. The content tells: the
// histories merge and the memo's save asks.
void RewriteKeepingItsStamp(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file = testing::FromPathText(path);
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(file);
  WriteBytes(path, bytes);  // the same file, written in place
  std::filesystem::last_write_time(file, before);
}

void SetTimeInWholeSeconds(const std::string& path) {
  std::filesystem::last_write_time(
      testing::FromPathText(path),
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1'700'000'000}}));
}

TEST(WholeSecondTimes, AnotherDesksWriteOfTheSameSizeIsSeenByItsContent) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  WriteBytes("Mivona.dat", "Tanaka\r\nXX\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  SetTimeInWholeSeconds("Mivona.dat");
  MemoPad pad;
  testing::FakeDialogs dialogs(kYes);
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session session(pad, dialogs, "");
  ASSERT_EQ(session.Start(browser, clock), HistoryLoad::kLoaded);
  pad.slot(kWho).SetText(u"A1");
  RecordInHistory(pad.slot(kWho), pad.historyKeeps);
  pad.unwrittenPhrases.Add({kWho, u"A1"});
  RewriteKeepingItsStamp("Mivona.dat", "Tanaka\r\nB1\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  session.DesktopSessionEnds();
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), (Lists{{{u"A1", u"Tanaka", u"B1"}}}));

  WriteBytes("memo.txt", "first");
  SetTimeInWholeSeconds("memo.txt");
  pad.SetFilePathText(u"memo.txt");
  MemoStamps& stamps = session.memoStamps();
  OpenMemoFile(pad, dialogs, stamps);
  RewriteKeepingItsStamp("memo.txt", "other");
  pad.memo.Set(u"mine");
  dialogs.shown.clear();
  dialogs.SetNextAnswers({kYes, kNo});
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the save did not ask";
  EXPECT_EQ(dialogs.shown[1].text,
            u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？");
  EXPECT_EQ(ReadBytes("memo.txt"), "other");
}

TEST_F(MemoFileCommands, ActivatingAFileOpensItOnlyWhenUnlocked) {
  WriteBytes(dir / "a.txt", "text");
  browser.folder = std::u16string(dir.path().u16string());
  browser.file = u"a.txt";
  ActivateFileEntry(pad, dialogs, browser, stamps);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(pad.memoPath, browser.folder + kPathSeparator + u"a.txt");
  pad.writeLock = 0;
  ActivateFileEntry(pad, dialogs, browser, stamps);
  EXPECT_EQ(pad.memo.Text(), u"text\r\n");
}

// The save lock ------------------------------------------------------------

// Another desk's lock file, with its time set as the file server gave it:
// now moved by age (ahead where age is negative).
void LeaveLockFile(
    const std::string& file, std::chrono::seconds age,
    const std::string& text = "user someone\nhost desk2\npid 4242\ntime 2026-12-13T09:05:07Z\n") {
  const std::string lock = LockFile::LockPathOf(file);
  WriteBytes(lock, text);
  const std::filesystem::path path = testing::FromPathText(lock);
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - age);
}

bool LockIsOurs(const std::string& file) {
  return ReadBytes(LockFile::LockPathOf(file)).find("host desk1\n") != std::string::npos;
}

// A desk whose clock is off takes over another's lock file when, by the
// file server's clock, it is older than 30 seconds, and never before: a
// desk ahead never takes a live lock, a desk behind is not held up by a
// dead one.
TEST(LockFile, StalenessGoesByTheFileServersClockNotTheDesks) {
  using namespace std::chrono_literals;
  struct Case {
    std::chrono::milliseconds deskAhead;
    std::chrono::seconds age;
    bool taken;
  };
  for (const Case& c : {Case{-10min, 0s, false}, Case{-10min, 40s, true}, Case{-31s, 0s, false},
                        Case{-31s, 40s, true}, Case{31s, 0s, false}, Case{31s, 25s, false},
                        Case{31s, 40s, true}, Case{10min, 0s, false}, Case{10min, 40s, true}}) {
    const std::string name = "desk " + std::to_string(c.deskAhead.count() / 1000) + " s ahead, a lock " +
                             std::to_string(c.age.count()) + " s old";
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    LeaveLockFile(file, c.age);
    testing::FakeDesk desk;
    desk.deskAhead = c.deskAhead;
    LockFile lock(file, desk);
    EXPECT_EQ(lock.Acquire(), c.taken) << name;
    EXPECT_EQ(LockIsOurs(file), c.taken) << name;
    EXPECT_EQ(desk.slept, c.taken ? 0ms : 5000ms) << name;
  }
}

// A lock file dated ahead of the file server's clock (a year on, here) is
// held until this copy has seen it unchanged for 30 seconds on its own
// clock; a change of its text or time starts the count again.
TEST(LockFile, ALockDatedAheadIsTakenOnceSeenUnchangedForTheStalePeriod) {
  using namespace std::chrono_literals;
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  LeaveLockFile(file, -24h * 365);
  testing::FakeDesk desk;
  EXPECT_FALSE(LockFile(file, desk).Acquire());  // seen for 5 s
  desk.passed += 20s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "taken after 25 s";
  LeaveLockFile(file, -24h * 366, "user someone\nhost desk2\npid 4242\ntime 2027-12-13T09:05:07Z\n");
  desk.passed += 6s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "a lock that changed was taken";
  desk.passed += 29s;
  EXPECT_FALSE(LockFile(file, desk).TryAcquire()) << "taken 29 s after it changed";
  desk.passed += 2s;
  LockFile lock(file, desk);
  EXPECT_TRUE(lock.TryAcquire()) << "still held 31 s after it changed";
  EXPECT_TRUE(LockIsOurs(file));
}

// A lock file of this machine names its process and when it started: the
// same id running another program now leaves the lock to be taken over. A
// process of the other system on the machine (Linux's beside Wine's
// Windows programs) is not judged by this system's process ids.
TEST(LockFile, AProcessIdNowAnotherProgramsHoldsNothing) {
  const std::string pid = std::to_string(ProcessId());
  const std::string start = ProcessStartOf(ProcessId());
  ASSERT_FALSE(start.empty());
  const std::string otherSystem = start.rfind("linux/", 0) == 0 ? "windows/1" : "linux/b00t/1";
  const std::string nobody = "2147483000";  // an id no process has
  struct Case {
    const char* name;
    std::string pidAndStart;
    bool taken;
  };
  for (const Case& c : {Case{"the process that made it", pid + "\nstart " + start, false},
                        Case{"its id, now another program's", pid + "\nstart " + start + "1", true},
                        Case{"no start named (an older lock file)", pid, false},
                        Case{"a process that is gone", nobody + "\nstart " + start, true},
                        Case{"the other system's process", nobody + "\nstart " + otherSystem, false}}) {
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    LeaveLockFile(file, std::chrono::seconds(0), "user someone\nhost desk1\npid " + c.pidAndStart + "\n");
    testing::FakeDesk desk;
    EXPECT_EQ(LockFile(file, desk).TryAcquire(), c.taken) << c.name;
  }
  // Its own lock file names it so.
  TempFolder dir;
  testing::FakeDesk desk;
  LockFile lock(dir / "memo.txt", desk);
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_NE(ReadBytes(lock.LockPath()).find("\npid " + pid + "\nstart " + start + "\n"), std::string::npos)
      << ReadBytes(lock.LockPath());
}

// A copy that could make no lock file holds the file's own lock: a copy
// that made its lock file waits for it too.
TEST(LockFile, TheFilesOwnLockOfACopyWithoutALockFileIsWaitedFor) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  WriteBytes(file, "old");
  FileHandle other;
  ASSERT_EQ(OpenForReading(file, Links::kFollowed, other), Outcome::kDone);
  ASSERT_EQ(LockExclusively(other), LockOutcome::kLocked);
  testing::FakeDesk desk;
  LockFile lock(file, desk);
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(std::filesystem::exists(testing::FromPathText(lock.LockPath()))) << "the lock file stayed";
  other.Close();
  EXPECT_TRUE(lock.Acquire());
}

// What another desk does while this one's question is open.
class AnotherDeskMeanwhile : public testing::FakeDialogs {
 public:
  using FakeDialogs::FakeDialogs;
  int ShowBox(const std::u16string& text, int style, const std::u16string& title) override {
    if (!meanwhile.empty() && text == meanwhile.front().first) {
      const std::function<void()> act = meanwhile.front().second;
      meanwhile.erase(meanwhile.begin());
      act();
    }
    return FakeDialogs::ShowBox(text, style, title);
  }
  std::vector<std::pair<std::u16string, std::function<void()>>> meanwhile;
};

// Every question is asked with no lock held, so another desk saves at once
// meanwhile; under the lock, a file that changed while the question was
// open is asked about again.
TEST(LockFile, AQuestionIsAnsweredWhileAnotherDeskSaves) {
  const std::u16string write = u"ファイルを書き込みますか？";
  const std::u16string changed =
      u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？";
  struct Case {
    const char* name;
    std::vector<std::u16string> savesDuring;  // the other desk saves while these are asked
    std::vector<int> answers;
    int changedAsked;
    std::string left;
  };
  for (const Case& c : {
           Case{"while asked to write, Yes", {write}, {kYes, kYes}, 1, "mine\r\n"},
           Case{"while asked to write, No", {write}, {kYes, kNo}, 1, "other 1\r\n"},
           Case{"while asked to overwrite, Yes twice", {write, changed}, {kYes, kYes, kYes}, 2, "mine\r\n"},
           Case{"while asked to overwrite, then No", {write, changed}, {kYes, kYes, kNo}, 2, "other 22\r\n"},
       }) {
    TempFolder dir;
    const std::string path = dir / "memo.txt";
    WriteBytes(path, "first\r\n");
    AnotherDeskMeanwhile dialogs;
    FakeFileBrowser browser;
    MemoPad pad;
    MemoStamps stamps;
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    OpenMemoFile(pad, dialogs, stamps);
    pad.memo.Set(u"mine");
    int saves = 0;
    for (const std::u16string& question : c.savesDuring)
      dialogs.meanwhile.push_back(
          {question, [&] {
             MemoPad other;
             other.SetFilePathText(pad.memoPath);
             const int n = ++saves;
             other.memo.Set(u"other " + std::u16string(n, static_cast<char16_t>(u'0' + n)));
             testing::FakeDialogs answers(kYes);
             testing::FakeDesk otherDesk;
             otherDesk.host = "desk2";
             MemoStamps otherStamps;
             SaveMemoFile(other, answers, browser, otherStamps, otherDesk);
             EXPECT_EQ(answers.shown.size(), 1u) << c.name << ": the other desk's save failed";
             EXPECT_EQ(otherDesk.slept.count(), 0) << c.name << ": the other desk waited";
           }});
    dialogs.shown.clear();
    dialogs.SetNextAnswers(c.answers);
    SaveMemoFile(pad, dialogs, browser, stamps);
    EXPECT_TRUE(dialogs.meanwhile.empty()) << c.name;
    EXPECT_EQ(std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                            [&](const testing::FakeDialogs::Shown& box) { return box.text == changed; }),
              c.changedAsked)
        << c.name;
    EXPECT_EQ(ReadBytes(path), c.left) << c.name;
    EXPECT_EQ(dialogs.shown.size(), c.answers.size()) << c.name << ": a failure was reported";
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
