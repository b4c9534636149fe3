#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cp932.h"
#include "file_io.h"
#include "history_file.h"
#include "test_support.h"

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

TEST_P(ParseHistory, Lists) { EXPECT_EQ(ParsePhraseHistory(GetParam().text), GetParam().expected); }

std::u16string Separators(int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += u",\r\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    HistoryFile, ParseHistory,
    ::testing::Values(ParseCase{"EmptyFile", u"", {}},
                      ParseCase{"NoSeparatorsAllInFirstSlot", u"a\r\nb\r\nc\r\n", {{{u"a", u"b", u"c"}}}},
                      ParseCase{"SpecExample",
                                u"田中\r\n鈴木\r\n,\r\n,\r\n見積\r\n,\r\n,\r\n,\r\n,\r\n",
                                {{{u"田中", u"鈴木"}, {}, {u"見積"}}}},
                      ParseCase{"LastLineWithoutLineEnd", u"a\r\n,\r\nb", {{{u"a"}, {u"b"}}}},
                      ParseCase{"EmptyLinesAreEntries", u"\r\n\r\n,\r\nx", {{{u"", u""}, {u"x"}}}},
                      ParseCase{"LoneLfAndLoneCr", u"a\nb\rc\r\n\r,\nd", {{{u"a", u"b", u"c", u""}, {u"d"}}}},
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
  ASSERT_TRUE(SavePhraseHistory(pad, dir / "Mivona.dat"));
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
  ASSERT_TRUE(SavePhraseHistory(saved, dir / "Mivona.dat"));
  MemoPad loaded;
  loaded.slots[kWho].SetText(u"typed");
  ASSERT_EQ(LoadPhraseHistory(loaded, dir / "Mivona.dat"), HistoryLoad::kLoaded);
  EXPECT_EQ(ListsOf(loaded), lists);
  EXPECT_EQ(loaded.slots[kWho].Text(), u"typed");
}

TEST(HistoryFile, AnEntryThatIsACommaMovesLaterEntriesDown) {
  TempFolder dir;
  MemoPad saved = PadWith({{{u"a", u",", u"b"}, {u"c"}}});
  ASSERT_TRUE(SavePhraseHistory(saved, dir / "Mivona.dat"));
  MemoPad loaded;
  LoadPhraseHistory(loaded, dir / "Mivona.dat");
  EXPECT_EQ(ListsOf(loaded), (Lists{{{u"a"}, {u"b"}, {u"c"}}}));
}

TEST(HistoryFile, ReadsInvalidBytesAsReplacementCharacters) {
  TempFolder dir;
  WriteBytes(dir / "Mivona.dat", "ok\r\n\x81\xFF\r\n,\r\n\x93\x63\x92\x86");
  MemoPad pad;
  ASSERT_EQ(LoadPhraseHistory(pad, dir / "Mivona.dat"), HistoryLoad::kLoaded);
  EXPECT_EQ(ListsOf(pad), (Lists{{{u"ok", u"\uFFFD\uFFFD"}, {u"田中"}}}));
}

TEST(HistoryFile, MissingAndUnreadableFilesGiveEmptyLists) {
  TempFolder dir;
  MemoPad pad;
  EXPECT_EQ(LoadPhraseHistory(pad, dir / "Mivona.dat"), HistoryLoad::kMissing);
  std::filesystem::create_directory(dir / "folder.dat");
  EXPECT_EQ(LoadPhraseHistory(pad, dir / "folder.dat"), HistoryLoad::kUnreadable);
  EXPECT_EQ(ListsOf(pad), Lists{});
}

TEST(HistoryFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder dir;
  MemoPad pad = PadWith({{{u"new"}}});
  // The target is a folder: the rename cannot replace it.
  std::filesystem::create_directory(dir / "Mivona.dat");
  EXPECT_FALSE(SavePhraseHistory(pad, dir / "Mivona.dat"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Mivona.dat"));
  // The folder does not exist: no temporary file can be made.
  EXPECT_FALSE(SavePhraseHistory(pad, dir / "missing/Mivona.dat"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWrite, ReplacesWholeAndKeepsPermissions) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(path, "new text"));
  EXPECT_EQ(ReadBytes(path), "new text");
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  EXPECT_EQ(ReadRegularFile(dir / "fifo").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("/dev/zero").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir.path().string()).status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir / "none").status, ReadStatus::kMissing);
}

}  // namespace
}  // namespace mivona
