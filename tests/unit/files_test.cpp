#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <tuple>

#include "core/slot_commands.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/history_file.h"
#include "files/memo_file.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/save_lock.h"
#include "files/start_and_exit.h"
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

// Streams the whole text through iconv, with the same rules for what it
// cannot convert: one U+FFFD per bad byte, one "?" per character.
std::u16string DecodeWithIconv(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  std::u16string text;
  char* in = const_cast<char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    char16_t buffer[256];
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    text.append(buffer, static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer)) / 2);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text.push_back(u'\uFFFD');
      ++in;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return text;
}

std::string EncodeWithIconv(const std::u16string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  std::string bytes;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t left = text.size() * 2;
  while (left > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    bytes.append(buffer, static_cast<std::size_t>(out - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const char16_t c = *reinterpret_cast<char16_t*>(in);
      const std::size_t units = c >= 0xD800 && c <= 0xDBFF && left >= 4 &&
                                        reinterpret_cast<char16_t*>(in)[1] >= 0xDC00 &&
                                        reinterpret_cast<char16_t*>(in)[1] <= 0xDFFF
                                    ? 2
                                    : 1;
      bytes.push_back('?');
      in += units * 2;
      left -= units * 2;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return bytes;
}

TEST(Cp932, MatchesIconvForEveryCode) {
  for (unsigned c = 0; c < 0x10000; ++c) {
    const std::u16string one(1, static_cast<char16_t>(c));
    ASSERT_EQ(EncodeCp932(one), EncodeWithIconv(one)) << std::hex << c;
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    ASSERT_EQ(DecodeCp932(two), DecodeWithIconv(two)) << std::hex << code;
  }
}

TEST(Cp932, MatchesIconvOnRandomInput) {
  std::mt19937 rng(932);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 64, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x100);
    ASSERT_EQ(DecodeCp932(bytes), DecodeWithIconv(bytes)) << "round " << round;
    ASSERT_EQ(DecodedCp932Length(bytes), DecodeCp932(bytes).size()) << "round " << round;

    std::u16string text(rng() % 32, u'\0');
    for (char16_t& c : text) c = static_cast<char16_t>(rng() % 3 ? 0x3000 + rng() % 0x7000 : rng() % 0x10000);
    ASSERT_EQ(EncodeCp932(text), EncodeWithIconv(text)) << "round " << round;
  }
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
  ASSERT_EQ(LoadPhraseHistory(pad, dir / "Mivona.dat"), HistoryLoad::kLoaded);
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

TEST(HistoryFile, AnEntryThatIsACommaStaysInTheListButNotInTheFile) {
  TempFolder dir;
  const Lists lists{{{u"a", u",", u"b"}, {u"c"}, {}, {}, {}, {}, {u","}}};
  MemoPad saved = PadWith(lists);
  ASSERT_TRUE(SavePhraseHistory(saved, dir / "Mivona.dat"));
  EXPECT_EQ(ListsOf(saved), lists);
  EXPECT_EQ(ReadBytes(dir / "Mivona.dat"), "a\r\nb\r\n,\r\nc\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  MemoPad loaded;
  LoadPhraseHistory(loaded, dir / "Mivona.dat");
  EXPECT_EQ(ListsOf(loaded), (Lists{{{u"a", u"b"}, {u"c"}}}));
}

TEST(HistoryFile, AFailedSaveLeavesTheFieldsAsTyped) {
  TempFolder dir;
  MemoPad pad = PadWith({{{u"田中", u"鈴木"}}});
  pad.slots[kWho].SetText(u"typed");
  std::filesystem::create_directory(dir / "Mivona.dat");
  EXPECT_FALSE(SavePhraseHistory(pad, dir / "Mivona.dat"));
  EXPECT_EQ(pad.slots[kWho].Text(), u"typed");
  EXPECT_FALSE(pad.slots[kWho].Selection().has_value());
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

// What AddMessage does to a slot: the phrase in its list, and kept for the
// next write of the histories.
void Record(MemoPad& pad, Slot slot, const std::u16string& phrase) {
  pad.slot(slot).SetText(phrase);
  RecordInHistory(pad.slot(slot));
  pad.unwrittenPhrases.push_back({slot, phrase});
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
    ASSERT_EQ(LoadPhraseHistory(other, path), HistoryLoad::kLoaded);
    for (const RecordedPhrase& p : phrases) Record(other, p.slot, p.text);
    ASSERT_TRUE(SavePhraseHistory(other, path));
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
  MemoPad pad;
  ASSERT_EQ(LoadPhraseHistory(pad), HistoryLoad::kLoaded);
  pad.keepHistoryFile = c.unreadableAtStart;
  Record(pad, kWho, u"佐藤");
  Record(pad, kWho, u"鈴木");
  Record(pad, kWhat, u"電話あり");
  const Lists shown = ListsOf(pad);
  const std::string todays = FormatPhraseHistory(pad);
  if (c.otherCopy) c.otherCopy("Mivona.dat");
  const std::string before = ReadBytes("Mivona.dat");

  EndSession(pad, nullptr, [] {});
  if (c.unreadableAtStart) {
    EXPECT_EQ(ReadBytes("Mivona.dat"), before);
    return;
  }
  if (!c.otherCopy) {
    EXPECT_EQ(ReadBytes("Mivona.dat"), todays);
  }
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), c.expected);
  EXPECT_EQ(ListsOf(pad), shown) << "the lists on screen changed";
  EXPECT_TRUE(pad.unwrittenPhrases.empty());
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
  ASSERT_EQ(LoadPhraseHistory(pad), HistoryLoad::kLoaded);
  ASSERT_TRUE(RemoveFromHistory(pad, kWho, 1));  // 鈴木
  OtherCopyRecords({{kWho, u"山本"}})("Mivona.dat");
  EndSession(pad, nullptr, [] {});
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), (Lists{{{u"山本", u"田中"}}}));
}

// A lock's surroundings with a clock that moves only when told, and when
// the lock sleeps.
class FakeSurroundings : public LockSurroundings {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now() + ahead; }
  void Sleep(std::chrono::milliseconds time) override {
    slept += time;
    ahead += time;
  }
  std::string HostName() override { return host; }
  std::chrono::milliseconds ahead{0};
  std::chrono::milliseconds slept{0};
  std::string host = "desk1";
};

std::string LockText(const std::string& host, long pid) {
  return "user someone\nhost " + host + "\npid " + std::to_string(pid) + "\ntime 2026-12-13T09:05:07Z\n";
}

// A process id that no process has: a child that has ended and been reaped.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SaveLock, TakenReleasedAndHeld) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  EXPECT_EQ(SaveLock::LockPathOf(file), dir / ".Mivona.dat.mivona-lock");
  FakeSurroundings here;
  {
    SaveLock first(file, here);
    ASSERT_TRUE(first.TryAcquire());
    const std::string owner = ReadBytes(first.LockPath());
    EXPECT_NE(owner.find("host desk1\n"), std::string::npos) << owner;
    EXPECT_NE(owner.find("pid " + std::to_string(getpid()) + "\n"), std::string::npos) << owner;
    // A copy on another machine sees it as held while it is fresh, and
    // gives up after five seconds of waiting.
    FakeSurroundings there;
    there.host = "desk2";
    SaveLock second(file, there);
    EXPECT_FALSE(second.Acquire());
    EXPECT_EQ(there.slept, std::chrono::milliseconds(5000));
    EXPECT_TRUE(std::filesystem::exists(first.LockPath()));
  }
  EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(file))) << "released, the lock file goes";
}

TEST(SaveLock, StaleLocksAreTakenOverAndFreshOnesWaitedFor) {
  struct Case {
    const char* name;
    std::string owner;  // the lock file's text
    std::chrono::seconds age;
    bool taken;
  };
  const pid_t gone = GonePid();
  for (const Case& c : {
           Case{"this host, the process is running", LockText("desk1", getpid()), std::chrono::seconds(0),
                false},
           Case{"this host, the process is gone", LockText("desk1", gone), std::chrono::seconds(0), true},
           Case{"another host, fresh", LockText("desk2", gone), std::chrono::seconds(29), false},
           Case{"another host, older than 30 s", LockText("desk2", getpid()), std::chrono::seconds(31), true},
           Case{"being written, fresh", "", std::chrono::seconds(0), false},
           Case{"being written, older than 30 s", "", std::chrono::seconds(31), true},
       }) {
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    WriteBytes(SaveLock::LockPathOf(file), c.owner);
    FakeSurroundings here;
    here.ahead = c.age;
    SaveLock lock(file, here);
    EXPECT_EQ(lock.TryAcquire(), c.taken) << c.name;
    const std::string now = ReadBytes(lock.LockPath());
    EXPECT_TRUE(c.taken ? now.find("host desk1") != std::string::npos : now == c.owner)
        << c.name << ": " << now;
  }
}

TEST(SaveLock, ALinkOrAFolderOrAnotherUsersFreshLockIsHeldAndLeftAlone) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  const std::string lockPath = SaveLock::LockPathOf(file);
  FakeSurroundings stale;
  stale.ahead = std::chrono::minutes(1);
  // Links and folders are held however old: nothing can tell whose they are.
  WriteBytes(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", lockPath);
  EXPECT_FALSE(SaveLock(file, stale).TryAcquire());
  EXPECT_TRUE(std::filesystem::is_symlink(lockPath));
  EXPECT_EQ(ReadBytes(dir / "target"), "kept");
  std::filesystem::remove(lockPath);
  std::filesystem::create_directory(lockPath);
  EXPECT_FALSE(SaveLock(file, stale).TryAcquire());
  EXPECT_TRUE(std::filesystem::is_directory(lockPath));
  std::filesystem::remove(lockPath);

  WriteBytes(lockPath, LockText("desk9", getpid()));
  ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
  FakeSurroundings fresh;
  EXPECT_FALSE(SaveLock(file, fresh).TryAcquire());
  struct stat st {};
  ASSERT_EQ(::lstat(lockPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFile, APlainFileIsReplacedWholeWithItsMode) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  const ino_t before = StatOf(path).st_ino;
  ASSERT_TRUE(SaveFile(path, "new text"));
  EXPECT_EQ(ReadBytes(path), "new text");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_NE(StatOf(path).st_ino, before) << "not replaced by a rename";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
}

TEST(SaveFile, LinksStayLinksAndTheFileTheyNameIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> make;  // makes "memo.txt" in dir
    std::string written;                          // the file that must hold the new text
  };
  const std::vector<Case> cases{
      {"relative link into another folder",
       [](const TempFolder& d) {
         fs::create_directory(d.path() / "real");
         WriteBytes(d / "real/target.txt", "old");
         fs::create_symlink("real/target.txt", d.path() / "memo.txt");
       },
       "real/target.txt"},
      {"absolute link",
       [](const TempFolder& d) {
         WriteBytes(d / "target.txt", "old");
         fs::create_symlink(d.path() / "target.txt", d.path() / "memo.txt");
       },
       "target.txt"},
      {"chain of two links",
       [](const TempFolder& d) {
         WriteBytes(d / "target.txt", "old");
         fs::create_symlink("target.txt", d.path() / "middle.txt");
         fs::create_symlink("middle.txt", d.path() / "memo.txt");
       },
       "target.txt"},
      {"link to a file not yet there",
       [](const TempFolder& d) { fs::create_symlink("target.txt", d.path() / "memo.txt"); }, "target.txt"},
      {"second hard link",
       [](const TempFolder& d) {
         WriteBytes(d / "target.txt", "old old old old");
         fs::create_hard_link(d.path() / "target.txt", d.path() / "memo.txt");
       },
       "target.txt"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    c.make(dir);
    const std::vector<std::string> namesBefore = NamesIn(dir.path());
    const bool wasLink = fs::is_symlink(dir.path() / "memo.txt");
    const fs::path linkTarget = wasLink ? fs::read_symlink(dir.path() / "memo.txt") : fs::path();
    const ino_t inodeBefore = fs::exists(dir / c.written) ? StatOf(dir / c.written).st_ino : 0;

    ASSERT_TRUE(SaveFile(dir / "memo.txt", "new")) << c.name;
    EXPECT_EQ(ReadBytes(dir / c.written), "new") << c.name;
    EXPECT_EQ(ReadBytes(dir / "memo.txt"), "new") << c.name;
    EXPECT_EQ(fs::is_symlink(dir.path() / "memo.txt"), wasLink) << c.name;
    if (wasLink) {
      EXPECT_EQ(fs::read_symlink(dir.path() / "memo.txt"), linkTarget) << c.name;
    } else {
      // Hard links are written in place: one file under both names still.
      EXPECT_EQ(StatOf(dir / "memo.txt").st_ino, inodeBefore) << c.name;
      EXPECT_EQ(StatOf(dir / "memo.txt").st_nlink, 2u) << c.name;
    }
    std::vector<std::string> expectedNames = namesBefore;
    if (!inodeBefore &&
        std::find(expectedNames.begin(), expectedNames.end(), c.written) == expectedNames.end())
      expectedNames.push_back(c.written);
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(NamesIn(dir.path()), expectedNames) << c.name;
  }
}

TEST(SaveFile, RemovesOnlyWhatKilledSavesOfTheSameFileLeftBehind) {
  TempFolder dir;
  for (const char* name : {".memo.txt.mivona-Ab12Cd", ".memo.txt.mivona-zz9999", ".memo.txt.mivona-Ab12C",
                           ".memo.txt.mivona-Ab12Cde", ".other.txt.mivona-Ab12Cd", "memo.txt.mivona-Ab12Cd",
                           ".memo.txt.mivona-Lock01", "memo.txt"})
    WriteBytes(dir / name, "x");
  std::filesystem::create_directory(dir.path() / ".memo.txt.mivona-Dir001");
  // A save running in another program holds a lock on its temporary file.
  const int running = ::open((dir / ".memo.txt.mivona-Lock01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);

  ASSERT_TRUE(SaveFile(dir / "memo.txt", "new"));
  ::close(running);
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{".memo.txt.mivona-Ab12C", ".memo.txt.mivona-Ab12Cde",
                                      ".memo.txt.mivona-Dir001", ".memo.txt.mivona-Lock01",
                                      ".other.txt.mivona-Ab12Cd", "memo.txt", "memo.txt.mivona-Ab12Cd"}));
}

// Names as long as the system takes, with their cuts falling inside
// characters of two, three and four bytes.
TEST(SaveFile, ALongNameTakesATemporaryNameThatFits) {
  auto repeat = [](const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
  };
  for (const std::string& name : {repeat("あ", 80) + ".txt", repeat("x", 255), "x" + repeat("あ", 84) + "yz",
                                  repeat("😀", 63) + ".tx", "é" + repeat("ü", 125) + ".t"}) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    ASSERT_LE(name.size(), 255u);
    TempFolder dir;
    const std::string path = dir / name;
    ASSERT_TRUE(SaveFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");

    std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
    ASSERT_TRUE(temp.has_value());
    const std::string tempName = std::filesystem::path(temp->path).filename();
    EXPECT_LE(tempName.size(), 255u);
    EXPECT_TRUE(DecodeUtf8(tempName).has_value()) << "a character cut: " << tempName;
    EXPECT_EQ(tempName.front(), '.');
    EXPECT_NE(tempName.find(".mivona-"), std::string::npos) << tempName;
    temp->fd.Close();  // as a killed save leaves it

    // A name that differs only where the temporary name is cut keeps its
    // own leftovers.
    std::string sibling = name;
    std::size_t middle = sibling.size() / 2;
    while ((sibling[middle] & 0xC0) == 0x80) --middle;
    for (std::size_t i = middle; i == middle || (i < sibling.size() && (sibling[i] & 0xC0) == 0x80); ++i)
      sibling[i] = name[middle] == 'x' ? 'y' : 'x';
    std::optional<TemporaryFile> siblingTemp = MakeTemporaryFileBeside(dir / sibling);
    ASSERT_TRUE(siblingTemp.has_value());
    siblingTemp->fd.Close();
    const std::string siblingTempName = std::filesystem::path(siblingTemp->path).filename();

    ASSERT_TRUE(SaveFile(path, "second"));
    EXPECT_EQ(ReadBytes(path), "second");
    std::vector<std::string> expected{name, siblingTempName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.path()), expected);
  }
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version,
// then tag, permissions and id for each entry, little-endian.
std::string AclGranting(uid_t user) {
  std::string acl;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(2, 4);
  const std::uint32_t undefined = 0xFFFFFFFF;
  for (const auto& [tag, perm, id] :
       {std::tuple{0x01u, 6u, undefined}, std::tuple{0x02u, 6u, std::uint32_t(user)},
        std::tuple{0x04u, 4u, undefined}, std::tuple{0x10u, 6u, undefined},
        std::tuple{0x20u, 0u, undefined}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return acl;
}

std::string AttributeOf(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return "(none)";
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST(SaveFile, AReplacementKeepsExtendedAttributesAndAcls) {
  TempFolder work, small;
  const testing::ScopedMount tmpfs("mivona-test", small.path(), "tmpfs", "size=1m");
  for (const auto& [where, dir] : {std::pair{"work folder", &work}, std::pair{"tmpfs", &small}}) {
    if (dir == &small && !tmpfs.mounted()) {
      std::printf("tmpfs skipped: mounting needs root\n");
      continue;
    }
    const std::string path = *dir / "memo.txt";
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    const std::string note = "折り返し";
    const std::string acl = AclGranting(1);
    if (::setxattr(path.c_str(), "user.mivona.note", note.data(), note.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      std::printf("%s skipped: no user attributes or ACLs there\n", where);
      continue;
    }
    ASSERT_TRUE(SaveFile(path, "new")) << where;
    EXPECT_EQ(ReadBytes(path), "new") << where;
    EXPECT_EQ(AttributeOf(path, "user.mivona.note"), note) << where;
    EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), acl) << where;
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u) << where;  // the group bits are the ACL's mask
    EXPECT_EQ(NamesIn(dir->path()), std::vector<std::string>{"memo.txt"}) << where;
  }
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  EXPECT_EQ(ReadRegularFile(dir / "fifo").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("/dev/zero").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir.path().string()).status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir / "none").status, ReadStatus::kMissing);
}

struct NameCase {
  const char* what;
  std::string bytes;  // the name on disk
  std::u16string text, shown;
};

// Each name is listed as its text, shown as the lists show it, and its path
// comes back to the file's own bytes, inside a folder named in code page 932.
TEST(NativeNames, ListedAsTextAndFoundByTheirOwnBytes) {
  const std::string folderBytes = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  const NameCase cases[] = {
      {"ASCII", "memo.txt", u"memo.txt", u"memo.txt"},
      {"UTF-8", "\xE3\x83\xA1\xE3\x83\xA2.txt", u"メモ.txt", u"メモ.txt"},
      {"code page 932", "\x83\x81\x83\x82.txt", u"メモ.txt", u"メモ.txt"},
      {"half-width katakana", "\xB1\xB2.txt", u"ｱｲ.txt", u"ｱｲ.txt"},
      {"UTF-8 and code page 932 mixed", "\xC3\xA9\x83\x81.txt", u"ﾃｩメ.txt", u"ﾃｩメ.txt"},
      {"invalid bytes", "a\x83\x81\xFF\xFE\x80z.txt", u"aメ\xDCFF\xDCFE\xDC80z.txt", u"aメ???z.txt"},
      {"lead byte without its trail", "memo\x83.txt", u"memo\xDC83.txt", u"memo?.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    std::filesystem::create_directory(dir / folderBytes);
    WriteBytes(dir / folderBytes + "/" + c.bytes, c.what);

    const std::u16string root = NameFromNative(dir.path().string());
    const std::vector<FolderEntry> folders = ListFolder(root);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].folder);
    EXPECT_EQ(folders[0].name, u"フォルダ");
    const std::u16string folder = JoinFolderAndFile(root, folders[0].name);
    const std::vector<FolderEntry> files = ListFolder(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].folder);
    EXPECT_EQ(files[0].name, c.text);
    EXPECT_EQ(NameFromNative(c.bytes), c.text);
    EXPECT_EQ(ShownName(files[0].name), c.shown);
    EXPECT_EQ(PathToNative(JoinFolderAndFile(folder, files[0].name)), dir / folderBytes + "/" + c.bytes);
  }
}

TEST(NativeNames, NewAndPlainPathsAreUtf8) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "\x83\x74\x83\x48\x83\x8B\x83\x5F");
  const std::u16string root = NameFromNative(dir.path().string());
  // A new file in a folder named in code page 932.
  EXPECT_EQ(PathToNative(root + u"/フォルダ/新規.txt"),
            dir / "\x83\x74\x83\x48\x83\x8B\x83\x5F/\xE6\x96\xB0\xE8\xA6\x8F.txt");
  // A folder that is in UTF-8 is taken before one that only decodes the same.
  std::filesystem::create_directory(dir / "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80");
  EXPECT_EQ(PathToNative(root + u"/フォルダ/新規.txt"),
            dir / "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80/\xE6\x96\xB0\xE8\xA6\x8F.txt");
  // Neither exists: UTF-8; a lone surrogate as ever.
  EXPECT_EQ(PathToNative(root + u"/メモ/a\xD800.txt"), dir / "\xE3\x83\xA1\xE3\x83\xA2/a\xEF\xBF\xBD.txt");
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

TEST(MemoPath, ADriveShowsTheStartFolderOnTheStartDriveAndItsRootElsewhere) {
  const std::vector<std::u16string> drives{u"/", u"/media/usb", u"/media/usb/inner"};
  struct Case {
    std::u16string folder, drive;
  };
  for (const Case& c : {Case{u"/home/u/memo", u"/"}, Case{u"/media/usb", u"/media/usb"},
                        Case{u"/media/usb/notes", u"/media/usb"}, Case{u"/media/usbstick", u"/"},
                        Case{u"/media/usb/inner/x", u"/media/usb/inner"}})
    EXPECT_EQ(DriveOfFolder(c.folder, drives), c.drive) << std::string(c.folder.begin(), c.folder.end());
  EXPECT_EQ(DriveOfFolder(u"/home", {u"/media"}), u"");
  EXPECT_EQ(DriveOfFolder(u"D:\\memo", {u"C:\\", u"D:\\"}, u'\\'), u"D:\\");

  EXPECT_EQ(FolderOfDrive(u"/", u"/home/u/memo", drives), u"/home/u/memo");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/home/u/memo", drives), u"/media/usb");
  EXPECT_EQ(FolderOfDrive(u"/", u"/media/usb/notes", drives), u"/");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/media/usb/notes", drives), u"/media/usb/notes");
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
  EXPECT_EQ(pad.memoPath, u"/memo/a.txt");
  EXPECT_EQ(pad.candidatePath, u"/memo/a.txt");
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
  FakeFileBrowser browser;
  testing::FakeDialogs dialogs{kYes};
  TempFolder dir;
  void Target(const std::string& name) { pad.SetFilePathText(std::u16string(name.begin(), name.end())); }
};

TEST_F(MemoFileCommands, SaveThenOpenGrowsByOneLineEnd) {
  Target(dir / "memo.txt");
  pad.memo.Set(u"田中から\r\n");
  SaveMemoFile(pad, dialogs, browser);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "\x93\x63\x92\x86\x82\xA9\x82\xE7\r\n\r\n");
  EXPECT_EQ(browser.rereads, 1);
  OpenMemoFile(pad, dialogs);
  EXPECT_EQ(pad.memo.Text(), u"田中から\r\n\r\n");
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, u"ファイルを読み込みますか？");
}

TEST_F(MemoFileCommands, FailedOpenLeavesTheMemo) {
  ::mkfifo((dir / "fifo").c_str(), 0600);
  for (const std::string& path :
       {dir / "missing.txt", dir.path().string(), dir / "fifo", std::string("/dev/zero")}) {
    pad.memo.Set(u"unsaved\r\n");
    dialogs.shown.clear();
    Target(path);
    OpenMemoFile(pad, dialogs);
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
  SaveMemoFile(pad, dialogs, browser);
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
    SaveMemoFile(pad, dialogs, browser);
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
  SaveMemoFile(pad, dialogs, browser);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (testing::FakeDialogs::Shown{u"保存できない文字（😀🙂）は「?"
                                                           u"」に置き換わります。書き込みますか？",
                                                           260, u"Mivona "}));
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "old");

  dialogs.SetNextAnswers({kYes, kYes});
  SaveMemoFile(pad, dialogs, browser);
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
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    if (std::string(c.before) != "new") WriteBytes(path, "first");
    dialogs.SetNextAnswers({});
    if (std::string(c.before) == "open") OpenMemoFile(pad, dialogs);
    if (std::string(c.before) == "save") {
      pad.memo.Set(u"saved");
      SaveMemoFile(pad, dialogs, browser);
    }
    if (c.otherWrites) WriteBytes(path, "the other's longer text");
    pad.memo.Set(u"mine");
    dialogs.shown.clear();
    if (c.asked) dialogs.SetNextAnswers({kYes, c.answer});
    SaveMemoFile(pad, dialogs, browser);
    const bool asked = std::find(dialogs.shown.begin(), dialogs.shown.end(), changed) != dialogs.shown.end();
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(ReadBytes(path), c.left) << c.name;
    EXPECT_FALSE(std::filesystem::exists(SaveLock::LockPathOf(path))) << c.name;
  }
}

// A file server that keeps times in whole seconds and one inode number for
// a name (sshfs): another desk's write of the same size in the same second
// leaves identity, size and time as they were. The content tells: the
// histories merge and the memo's save asks.
void RewriteKeepingItsStamp(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  WriteBytes(path, bytes);  // the same file, written in place
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void SetTimeInWholeSeconds(const std::string& path) {
  const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(WholeSecondTimes, AnotherDesksWriteOfTheSameSizeIsSeenByItsContent) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  WriteBytes("Mivona.dat", "Tanaka\r\nXX\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  SetTimeInWholeSeconds("Mivona.dat");
  MemoPad pad;
  ASSERT_EQ(LoadPhraseHistory(pad), HistoryLoad::kLoaded);
  pad.slot(kWho).SetText(u"A1");
  RecordInHistory(pad.slot(kWho));
  pad.unwrittenPhrases.push_back({kWho, u"A1"});
  RewriteKeepingItsStamp("Mivona.dat", "Tanaka\r\nB1\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  EndSession(pad, nullptr, [] {});
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), (Lists{{{u"A1", u"Tanaka", u"B1"}}}));

  WriteBytes("memo.txt", "first");
  SetTimeInWholeSeconds("memo.txt");
  pad.SetFilePathText(u"memo.txt");
  testing::FakeDialogs dialogs(kYes);
  testing::FakeFileBrowser browser;
  OpenMemoFile(pad, dialogs);
  RewriteKeepingItsStamp("memo.txt", "other");
  pad.memo.Set(u"mine");
  dialogs.shown.clear();
  dialogs.SetNextAnswers({kYes, kNo});
  SaveMemoFile(pad, dialogs, browser);
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the save did not ask";
  EXPECT_EQ(dialogs.shown[1].text,
            u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？");
  EXPECT_EQ(ReadBytes("memo.txt"), "other");
}

TEST_F(MemoFileCommands, ActivatingAFileOpensItOnlyWhenUnlocked) {
  WriteBytes(dir / "a.txt", "text");
  browser.folder = std::u16string(dir.path().u16string());
  browser.file = u"a.txt";
  ActivateFileEntry(pad, dialogs, browser);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(pad.memoPath, browser.folder + u"/a.txt");
  pad.writeLock = 0;
  ActivateFileEntry(pad, dialogs, browser);
  EXPECT_EQ(pad.memo.Text(), u"text\r\n");
}

TEST(Session, ExitThatCannotSaveTheHistoriesStopsAndSaysSo) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  std::filesystem::create_directory("Mivona.dat");  // nothing can be written in its place
  MemoPad pad;
  testing::FakeDialogs dialogs(kYes);
  int helpClosed = 0;
  pad.hlp = 1;
  EXPECT_FALSE(RequestExit(pad, dialogs, nullptr, [&] { ++helpClosed; }));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (testing::FakeDialogs::Shown{u"終了できません。", 16, u"Mivona "}));
  EXPECT_EQ(helpClosed, 1);

  std::filesystem::remove("Mivona.dat");
  dialogs.shown.clear();
  EXPECT_TRUE(RequestExit(pad, dialogs, nullptr, [] {}));
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file("Mivona.dat"));
}

}  // namespace
}  // namespace mivona
