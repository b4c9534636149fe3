// The memo search: how text is compared, how a memo splits into messages,
// and the search over a folder's memo files.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "core/composer.h"
#include "core/memo_messages.h"
#include "core/search_text.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/cp932.h"
#include "files/memo_path.h"
#include "files/memo_search.h"
#include "support/test_support.h"

namespace mivona {
namespace {

// Held as a std::u16string so that the helpers below can join the separator to other text with +.
const std::u16string kSep = kSeparatorLine;

// Turns UTF-16 text into UTF-8 only to label failing rows. Each code unit becomes one, two or
// three bytes by its value. For example, 'A' (0x41) stays one byte, and 田 (U+7530) becomes E7 94
// B0: 0xE0|7, 0x80|0x14, 0x80|0x30.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One row of the matching table: the test expects SearchQuery(query).MatchesAll(text) to equal
// matches.
struct MatchCase {
  std::u16string query;
  std::u16string text;
  bool matches;
};

// Each row is checked on its own, so one failing row does not hide the others.
TEST(SearchMatching, WidthsKanaCaseDigitRunsAndWords) {
  const MatchCase cases[] = {
      // Full-width and half-width forms are one.
      {u"ABC", u"株式会社ＡＢＣ商事", true},
      {u"ＡＢＣ", u"ABC商事", true},
      {u"03", u"０３", true},
      {u"カナ", u"ｶﾅ", true},
      {u"ｶﾅ", u"カナ", true},
      {u"ガス", u"ｶﾞｽ", true},
      {u"ﾊﾟﾝ", u"パン", true},
      {u"カス", u"ｶﾞｽ", false},  // ｶﾞ is ガ, not カ
      {u"ヴ", u"ｳﾞ", true},
      // Hiragana and katakana are one.
      {u"たなか", u"タナカ様", true},
      {u"タナカ", u"たなか様", true},
      {u"たなか", u"ﾀﾅｶ様", true},
      // Latin letters ignore case, in both widths.
      {u"yamada", u"YAMADAに", true},
      {u"Yamada", u"ｙａｍａｄａ", true},
      // In a run of digits hyphens, spaces and brackets are ignored.
      {u"0312345678", u"連絡先：03-1234-5678", true},
      {u"03-1234-5678", u"0312345678", true},
      {u"０３（１２３４）５６７８", u"03-1234-5678", true},
      {u"(03)1234-5678", u"０３－１２３４－５６７８", true},
      {u"0312345678", u"03 1234 5678", true},
      {u"0312345678", u"０３ー１２３４ー５６７８", true},
      {u"1234", u"03-1234-5678", true},
      {u"3-12", u"03-1234", true},
      {u"内線12", u"内線(12)", true},
      {u"0312345678", u"03-1234-5679", false},
      {u"A-B", u"AB", false},  // between letters a hyphen counts
      // Every word must occur, anywhere in the text; full-width spaces part words too.
      {u"田中 見積", u"見積の件で田中から", true},
      {u"田中　見積", u"見積の件で田中から", true},
      {u"田中 請求書", u"見積の件で田中から", false},
      {u"  田中  ", u"田中から", true},
      // No match, and no query.
      {u"鈴木", u"田中から山田に", false},
      {u"", u"田中", false},
      {u"   ", u"田中", false},
  };
  for (const MatchCase& c : cases) {
    // The trace carries the row's query and text, so a failure inside the loop names the row that
    // failed.
    SCOPED_TRACE(Utf8(c.query) + " in " + Utf8(c.text));
    EXPECT_EQ(SearchQuery(c.query).MatchesAll(c.text), c.matches);
  }
}

// MatchedRanges gives half-open [first, second) offsets into the text as written. Here it gives
// three, in text order. The phone number's range takes in its hyphens, because the digits match
// across them.
TEST(SearchMatching, MatchedRangesAreThePlacesInTheText) {
  const std::u16string text = u"ﾀﾅｶ様 03-1234-5678、たなか様";
  const auto ranges = MatchedRanges(text, SearchQuery(u"タナカ 0312345678"));
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(text.substr(ranges[0].first, ranges[0].second - ranges[0].first), u"ﾀﾅｶ");
  EXPECT_EQ(text.substr(ranges[1].first, ranges[1].second - ranges[1].first), u"03-1234-5678");
  EXPECT_EQ(text.substr(ranges[2].first, ranges[2].second - ranges[2].first), u"たなか");
  // A voiced half-width kana is matched whole.
  const std::u16string voiced = u"ｶﾞｽ";
  // ｶﾞ is two code units, ｶ and the half-width voiced mark. The test expects the range for ガ to
  // cover both, 0 to 2, and not stop at 1.
  const auto gas = MatchedRanges(voiced, SearchQuery(u"ガ"));
  ASSERT_EQ(gas.size(), 1u);
  EXPECT_EQ(gas[0], (std::pair<std::size_t, std::size_t>(0, 2)));
}

// The true rows are those where the later query only adds to the earlier one, as typing on does: a
// longer word, another word, more digits, or the same kana in the other script. A shorter or
// different query is false, and so is any query after an empty one.
TEST(SearchMatching, TypingOnNarrowsTheSearch) {
  struct {
    std::u16string later, earlier;
    bool narrows;
  } cases[] = {
      {u"田中様", u"田中", true}, {u"田中 03", u"田中", true}, {u"03-12", u"03", true},
      {u"田", u"田中", false},    {u"鈴木", u"田中", false},   {u"田中", u"田中 03", false},
      {u"タナカ", u"たな", true}, {u"田中", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.later) + " after " + Utf8(c.earlier));
    EXPECT_EQ(SearchQuery(c.later).Narrows(SearchQuery(c.earlier)), c.narrows);
  }
}

// Lines joined by line end.
std::u16string Joined(std::initializer_list<std::u16string> lines, std::u16string_view end) {
  // Every line gets the line end, the last one included, so Joined({a, b}, u"\r\n") gives
  // "a\r\nb\r\n".
  std::u16string text;
  for (const auto& line : lines) text += line + std::u16string(end);
  return text;
}

// One memo and what SplitIntoMessages is expected to find in it, message by message.
struct SplitCase {
  const char* name;
  std::u16string memo;
  // Per message: its text, its date line and its first phrase line.
  std::vector<std::array<std::u16string, 3>> messages;
};

TEST(MemoMessages, SplitsFramesLooseTextAndAHalfMessage) {
  const std::u16string date = u"2026/12/13 9:05:07";
  const std::u16string framed =
      Joined({kSep, date, kSep, u"田中から山田に", u"見積の件で", u"連絡先：03-1234-5678", kSep}, u"\r\n");
  // This frame has no date line between its two separators and a blank line before its phrase. The
  // test expects an empty date and 鈴木に as the first phrase line.
  const std::u16string undated = Joined({kSep, kSep, u"", u"鈴木に", kSep}, u"\r\n");
  // In the loose-text case, a blank line, and also a line of only a full-width space, ends a
  // block. Each block keeps its line ends, and the last line, which has no line end, is a block of
  // its own. The blank line that joins two frames belongs to neither message.
  const SplitCase cases[] = {
      {"one framed message", framed, {{framed, date, u"田中から山田に"}}},
      {"two, as the composer joins them",
       framed + u"\r\n" + undated,
       {{framed, date, u"田中から山田に"}, {undated, u"", u"鈴木に"}}},
      {"LF line ends",
       Joined({kSep, date, kSep, u"田中から", kSep}, u"\n"),
       {{Joined({kSep, date, kSep, u"田中から", kSep}, u"\n"), date, u"田中から"}}},
      {"text outside frames, one block per run of lines",
       Joined({u"メモ書き", u"続き", u"", u"別の話", u"　"}, u"\r\n") + framed + u"最後の行",
       {{u"メモ書き\r\n続き\r\n", u"", u"メモ書き"},
        {u"別の話\r\n", u"", u"別の話"},
        {framed, date, u"田中から山田に"},
        {u"最後の行", u"", u"最後の行"}}},
      {"a half message at the end",
       framed + u"\r\n" + Joined({kSep, date, kSep, u"書きかけ"}, u"\r\n"),
       {{framed, date, u"田中から山田に"},
        {Joined({kSep, date, kSep, u"書きかけ"}, u"\r\n"), date, u"書きかけ"}}},
      {"a frame cut after its date", kSep + u"\r\n" + date, {{kSep + u"\r\n" + date, date, u""}}},
      {"an empty memo", u"", {}},
      {"blank lines only", u"\r\n  \r\n", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages are offsets into the memo, not copies, so each part is checked by cutting it out of
    // c.memo.
    const std::vector<MemoMessage> messages = SplitIntoMessages(c.memo);
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const MemoMessage& m = messages[i];
      EXPECT_EQ(c.memo.substr(m.begin, m.end - m.begin), c.messages[i][0]) << i;
      EXPECT_EQ(c.memo.substr(m.dateBegin, m.dateLength), c.messages[i][1]) << i;
      EXPECT_EQ(c.memo.substr(m.firstBegin, m.firstLength), c.messages[i][2]) << i;
      // A message's line field must agree with LineAt at its begin offset.
      EXPECT_EQ(m.line, LineAt(c.memo, m.begin)) << i;
    }
  }
}

// DateKey gives a yyyymmddhhmmss number, with missing time fields as zero. For example,
// "2026/12/13 9:05:07" gives 20261213090507, and 午後 1:05 gives hour 13. A two-digit year, month 13
// or hour 25 gives no key.
TEST(MemoMessages, DateLinesOrderAsDates) {
  const struct {
    std::u16string line;
    std::optional<std::int64_t> key;
  } cases[] = {
      {u"2026/12/13 9:05:07", 20261213090507},
      {u"2026/12/13", 20261213000000},
      {u"2026-01-02 23:59", 20260102235900},
      {u"2026年1月2日 午後 1:05:00", 20260102130500},
      {u"", std::nullopt},
      {u"来週の月曜", std::nullopt},
      {u"26/12/13", std::nullopt},
      {u"2026/13/01", std::nullopt},
      {u"2026/12/13 25:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    EXPECT_EQ(DateKey(c.line), c.key);
  }
  // Because the key is one number, it orders across a month's end: 20260930230000 is less than
  // 20261001000000.
  EXPECT_LT(*DateKey(u"2026/9/30 23:00:00"), *DateKey(u"2026/10/1 0:00:00"));
}

TEST(MemoMessages, AMessageIsFoundWhereItStandsNow) {
  const std::u16string message = Joined({kSep, u"D", kSep, u"田中から", kSep}, u"\r\n");
  const std::u16string memo = message + u"\r\n" + message + u"\r\n" + u"追記\r\n";
  // The second copy starts after the first copy and the \r\n between them.
  const std::size_t second = message.size() + 2;
  EXPECT_EQ(PlaceOfMessage(memo, message, second), second);
  EXPECT_EQ(PlaceOfMessage(memo, message, 0), 0u);
  // Another desk added lines above it since: found where it went.
  const std::u16string moved = u"前\r\n前\r\n" + memo;
  // "前\r\n前\r\n" is six code units, so the copy that was at second is now at second + 6.
  EXPECT_EQ(PlaceOfMessage(moved, message, second), second + 6);
  // Gone: where it was, within the memo.
  EXPECT_EQ(PlaceOfMessage(u"短い\r\n", message, second), 4u);
  EXPECT_EQ(LineAt(memo, second), 6u);
  EXPECT_EQ(LineAt(u"a\rb\nc\r\nd", 7), 3u);
}

// The memo search over a folder -----------------------------------------------

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A frame is separator, date, separator, the phrases and a closing separator, each ending in \r\n:
// four lines plus one for each phrase.
std::u16string Framed(const std::u16string& date, std::initializer_list<std::u16string> phrases) {
  std::u16string text = kSep + u"\r\n" + date + u"\r\n" + kSep + u"\r\n";
  for (const auto& phrase : phrases) text += phrase + u"\r\n";
  return text + kSep + u"\r\n";
}

// Missing parent folders are made first. The text is stored as CP932 bytes, as the memo files are
// read.
void WriteMemo(const std::string& path, const std::u16string& text) {
  std::filesystem::create_directories(testing::FromPathText(path).parent_path());
  testing::WriteBytes(path, EncodeCp932(text));
}

// A stop callback that never asks the walk or the search to stop.
bool Never() { return false; }

// A folder of memos as an office keeps them: by year, some messages dated
// and some not.
class MemoFolder : public ::testing::Test {
 protected:
  // Of these five files, the tests expect only the three that are not hidden and end in .txt, in
  // either case, to be read.
  void SetUp() override {
    WriteMemo(dir / "a.txt", Framed(u"2026/01/05 9:00:00", {u"田中からYamadaに", u"連絡先：03-1234-5678"}) +
                                 u"\r\n" + Framed(u"2026/03/01 10:00:00", {u"鈴木から", u"見積の件で"}));
    // b.TXT holds a dated frame and then loose text. The loose text has no date, so the file's old
    // time below decides its place.
    WriteMemo(dir / "2025/b.TXT", Framed(u"2026/02/01 8:00:00", {u"ﾀﾅｶから", u"０３（１２３４）５６７８"}) +
                                      u"\r\n" + u"枠の外のメモ\r\n");
    // The undated message goes by its file's time.
    std::filesystem::last_write_time(
        testing::FromPathText(dir / "2025/b.TXT"),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 3650));
    WriteMemo(dir / "2025/old/c.txt", Framed(u"2020/05/05 5:05:05", {u"山田から"}));
    WriteMemo(dir / ".hidden.txt", Framed(u"2026/04/01 1:00:00", {u"田中から"}));
    WriteMemo(dir / "notes.dat", Framed(u"2026/04/01 1:00:00", {u"田中から"}));
  }

  // Widened copies each byte into one char16_t, so the root path text comes through unchanged only
  // when it is ASCII.
  std::u16string Root() const { return Widened(testing::PathText(dir.path())); }
  // Slashes become kPathSeparator, so the expected names compare equal to memo->relative on any
  // platform.
  std::u16string Relative(const std::string& path) const {
    std::u16string relative = Widened(path);
    for (char16_t& c : relative)
      if (c == u'/') c = kPathSeparator;
    return relative;
  }
  // What each found message's first line is, in the order found.
  static std::vector<std::u16string> FirstLines(const SearchedFolder& folder,
                                                const std::vector<std::uint32_t>& found) {
    SearchResults results;
    // SearchResults holds its folder as a shared_ptr, but this folder is only borrowed. The empty
    // deleter leaves the caller's folder alone when results goes away.
    results.folder = std::shared_ptr<const SearchedFolder>(&folder, [](const SearchedFolder*) {});
    results.found = found;
    std::vector<std::u16string> lines;
    for (std::size_t row = 0; row < results.Count(); ++row) lines.emplace_back(results.At(row).FirstLine());
    return lines;
  }

  testing::TempFolder dir;
};

TEST_F(MemoFolder, ReadsTheMemoTreeNewestFirst) {
  MemoIndex index;
  ASSERT_TRUE(index.Refresh(Root(), Never));
  const auto folder = index.Folder();
  std::set<std::u16string> names;
  for (const auto& memo : folder->memos) names.insert(memo->relative);
  EXPECT_EQ(names, (std::set<std::u16string>{Relative("a.txt"), Relative("2025/b.TXT"),
                                             Relative("2025/old/c.txt")}));
  EXPECT_EQ(folder->unreadable, 0u);

  // Indexes 0 to n-1 into newestFirst list every message. The expected order is the dated ones by
  // date, then the undated block, whose file time is set ten years back.
  std::vector<std::uint32_t> all(folder->newestFirst.size());
  for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(FirstLines(*folder, all),
            (std::vector<std::u16string>{u"鈴木から", u"ﾀﾅｶから", u"田中からYamadaに", u"山田から",
                                         u"枠の外のメモ"}));
  SearchResults results;
  results.folder = folder;
  results.found = all;
  // A message without a date shows its file's time.
  EXPECT_EQ(results.At(0).DateText(), u"2026/03/01 10:00:00");
  // The undated block's date comes from its file's time, so only its form is checked: it starts
  // with "20" and has a colon.
  EXPECT_EQ(results.At(4).DateText().substr(0, 2), u"20");
  EXPECT_NE(results.At(4).DateText().find(u':'), std::u16string_view::npos);
  EXPECT_EQ(results.At(0).memo->folder, Root());
  // A memo's folder is the folder it lies in, joined with kPathSeparator, not the root of the
  // search.
  EXPECT_EQ(results.At(1).memo->folder, Root() + kPathSeparator + u"2025");

  // A number typed in another form finds both ways of writing it.
  const auto found = FindMessages(*folder, SearchQuery(u"0312345678"), nullptr, Never);
  ASSERT_TRUE(found);
  EXPECT_EQ(FirstLines(*folder, *found), (std::vector<std::u16string>{u"ﾀﾅｶから", u"田中からYamadaに"}));
  // たなか matches the kana ﾀﾅｶ but not the kanji 田中.
  EXPECT_EQ(FirstLines(*folder, *FindMessages(*folder, SearchQuery(u"たなか"), nullptr, Never)),
            (std::vector<std::u16string>{u"ﾀﾅｶから"}));
}

TEST_F(MemoFolder, ReadsAgainOnlyWhatChangedAndDropsWhatIsGone) {
  MemoIndex index;
  ASSERT_TRUE(index.Refresh(Root(), Never));
  const auto first = index.Folder();
  ASSERT_TRUE(index.Refresh(Root(), Never));
  // With no file changed, the index hands back the very same folder object.
  EXPECT_EQ(index.Folder(), first);  // nothing changed: the same folder, nothing read

  // Another desk saves a memo and removes one.
  WriteMemo(dir / "a.txt", Framed(u"2026/05/01 9:00:00", {u"佐藤から"}));
  std::filesystem::remove(testing::FromPathText(dir / "2025/old/c.txt"));
  ASSERT_TRUE(index.Refresh(Root(), Never));
  const auto second = index.Folder();
  ASSERT_NE(second, first);
  std::set<std::u16string> names;
  for (const auto& memo : second->memos) names.insert(memo->relative);
  EXPECT_EQ(names, (std::set<std::u16string>{Relative("a.txt"), Relative("2025/b.TXT")}));
  // 佐藤から, in the rewritten a.txt, is now the newest. 枠の外のメモ has no から, so it is not found.
  EXPECT_EQ(FirstLines(*second, *FindMessages(*second, SearchQuery(u"から"), nullptr, Never)),
            (std::vector<std::u16string>{u"佐藤から", u"ﾀﾅｶから"}));
  // The memo that did not change is the one read before.
  const auto memoB = [](const SearchedFolder& f) {
    for (const auto& memo : f.memos)
      if (memo->name == u"b.TXT") return memo;
    return std::shared_ptr<const SearchedMemo>();
  };
  // The unchanged memo is the same shared object, not a copy read again.
  EXPECT_EQ(memoB(*second), memoB(*first));
}

TEST_F(MemoFolder, AStoppedSearchEndsAndKeepsWhatItRead) {
  MemoIndex index;
  int asked = 0;
  // The callback asks to stop from its fourth call on, so Refresh ends early and returns false.
  // The next refresh still gives all three memos.
  EXPECT_FALSE(index.Refresh(Root(), [&] { return ++asked > 3; }));
  ASSERT_TRUE(index.Refresh(Root(), Never));
  EXPECT_EQ(index.Folder()->memos.size(), 3u);
  // A search whose stop callback answers true gives no result at all.
  EXPECT_FALSE(FindMessages(*index.Folder(), SearchQuery(u"田中"), nullptr, [] { return true; }));
}

TEST_F(MemoFolder, AFolderBeyondTheLimitsIsSearchedInPartTheNewestFirst) {
  // a.txt the newest, then 2025/old/c.txt; 2025/b.TXT is ten years old.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(testing::FromPathText(dir / "a.txt"), now);
  std::filesystem::last_write_time(testing::FromPathText(dir / "2025/old/c.txt"),
                                   now - std::chrono::hours(24));
  const auto size = [&](const char* path) {
    return std::filesystem::file_size(testing::FromPathText(dir / path));
  };
  // SearchLimits takes a file count, then a byte budget. Files are taken newest first while their
  // sizes fit. For example, with exactly newestTwo bytes, a.txt and c.txt are read and the
  // ten-year-old b.TXT is left, so the result is partial.
  const std::uint64_t newestTwo = size("a.txt") + size("2025/old/c.txt");
  const std::set<std::u16string> all{Relative("a.txt"), Relative("2025/b.TXT"), Relative("2025/old/c.txt")};
  struct Case {
    SearchLimits limits;
    std::set<std::u16string> read;
    bool partial;
  } cases[] = {
      {{100, newestTwo + size("2025/b.TXT")}, all, false},
      {{3, newestTwo + size("2025/b.TXT")}, all, false},
      {{100, newestTwo}, {Relative("a.txt"), Relative("2025/old/c.txt")}, true},
      // The next newest does not fit: reading stops there, smaller older files and all.
      {{100, newestTwo - 1}, {Relative("a.txt")}, true},
      {{100, 0}, {}, true},
  };
  for (const Case& c : cases) {
    // The trace names the byte budget of the failing case.
    SCOPED_TRACE(c.limits.bytes);
    MemoIndex index(c.limits);
    ASSERT_TRUE(index.Refresh(Root(), Never));
    std::set<std::u16string> read;
    for (const auto& memo : index.Folder()->memos) read.insert(memo->relative);
    EXPECT_EQ(read, c.read);
    SearchResults results;
    results.folder = index.Folder();
    EXPECT_EQ(results.Partial(), c.partial);
    // Searched again, the same part is read: the limit is no moment's chance.
    ASSERT_TRUE(index.Refresh(Root(), Never));
    EXPECT_EQ(index.Folder()->memos.size(), c.read.size());
    EXPECT_EQ(index.Folder()->partial, c.partial);
  }
  // More files than a search lists: it lists that many, in the order it walks.
  MemoIndex two(SearchLimits{2, 1 << 20});
  ASSERT_TRUE(two.Refresh(Root(), Never));
  EXPECT_EQ(two.Folder()->memos.size(), 2u);
  EXPECT_TRUE(two.Folder()->partial);
}

// Every search's results, as the search thread hands them over.
struct ResultsSeen {
  // Guards all. The search thread calls Add, while the test thread calls WaitFor and reads all.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<SearchResults> all;

  void Add(SearchResults results) {
    const std::lock_guard lock(mutex);
    all.push_back(std::move(results));
    // Notifies every waiter, since any one of them may be waiting for this request.
    arrived.notify_all();
  }
  // The results of request, once they are there.
  SearchResults WaitFor(std::uint64_t request) {
    std::unique_lock lock(mutex);
    // The predicate looks only at the latest arrival, so results from an earlier request do not
    // end the wait. After 20 seconds the wait gives up, and empty results are returned.
    const bool came = arrived.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return !all.empty() && all.back().request == request; });
    EXPECT_TRUE(came) << "no results for request " << request;
    return came ? all.back() : SearchResults{};
  }
};

TEST_F(MemoFolder, SearchesOffTheThreadAndOnlyTheLastSearchAnswers) {
  for (int i = 0; i < 200; ++i)
    WriteMemo(dir / ("many/m" + std::to_string(i) + ".txt"),
              Framed(u"2024/01/01 1:00:00", {u"鈴木から", u"内線" + Widened(std::to_string(i))}));
  ResultsSeen seen;
  // The callback runs on the search thread and only hands the results to seen.
  MemoSearch search([&](SearchResults results) { seen.Add(std::move(results)); });
  // Typed on, and back again: each answer is what a search of the whole folder finds.
  const std::u16string typed[] = {u"0",       u"03",    u"03-1",   u"03-12", u"03-1", u"田", u"田中",
                                  u"田中 ya", u"内線1", u"内線12", u"内線1", u"xyz",  u""};
  for (const std::u16string& query : typed) {
    SCOPED_TRACE(Utf8(query));
    const SearchResults results = seen.WaitFor(search.Search(Root(), query));
    ASSERT_TRUE(results.folder);
    EXPECT_EQ(results.typed, query);
    // However the query changed from the one before, the found list must equal a fresh search of
    // the whole folder with the same query.
    EXPECT_EQ(results.found, *FindMessages(*results.folder, SearchQuery(query), nullptr, Never));
  }
  // A search asked for while one runs ends it: only the last one answers, last.
  std::uint64_t last = 0;
  // Four searches are asked for back to back in the many folder, and each returns its request
  // number. Only the last number is kept.
  for (const char16_t* query : {u"鈴", u"鈴木", u"鈴木か", u"鈴木から"})
    last = search.Search(Root() + u"/many", query);
  const SearchResults results = seen.WaitFor(last);
  // All 200 memos hold 鈴木から, so the last search must list each of them.
  EXPECT_EQ(results.Count(), 200u);
  const std::lock_guard lock(seen.mutex);
  // Nothing arrives after the last request's results.
  EXPECT_EQ(seen.all.back().request, last);
}

class OpenFound : public MemoFolder {
 protected:
  void SetUp() override {
    MemoFolder::SetUp();
    ASSERT_TRUE(index.Refresh(Root(), Never));
    results.folder = index.Folder();
    // In this folder, 鈴木 occurs only in the second message of a.txt.
    results.found = *FindMessages(*results.folder, SearchQuery(u"鈴木"), nullptr, Never);
    ASSERT_EQ(results.Count(), 1u);
  }
  std::optional<std::size_t> Open() {
    const FoundMessage found = results.At(0);
    // The found memo and message are passed as they were at search time, while the file on disk
    // may have changed since.
    return OpenFoundMessage(pad, dialogs, browser, stamps, *found.memo, *found.message);
  }

  MemoIndex index;
  SearchResults results;
  MemoPad pad;
  MemoStamps stamps;
  // The fake dialogs answer kYes unless they are told otherwise.
  testing::FakeDialogs dialogs{kYes};
  testing::FakeFileBrowser browser;
};

TEST_F(OpenFound, OpensTheMemoAtTheMessageAsTheFileListDoes) {
  const std::optional<std::size_t> line = Open();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, 7u);
  EXPECT_EQ(pad.memo.Text(), results.At(0).memo->text);
  EXPECT_EQ(browser.folder, Root());
  EXPECT_EQ(browser.file, u"a.txt");
  EXPECT_EQ(pad.memoPath, Root() + kPathSeparator + u"a.txt");
  EXPECT_EQ(pad.FilePathText(), pad.memoPath);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // Exactly one question is asked before the memo replaces what the pad held.
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを読み込みますか？");
}

TEST_F(OpenFound, FindsTheMessageWhereItIsNow) {
  // Another desk added a message above it since the search.
  WriteMemo(dir / "a.txt",
            Framed(u"2025/12/31 9:00:00", {u"新しい伝言"}) + u"\r\n" + results.At(0).memo->text);
  const std::optional<std::size_t> line = Open();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, 7u + 6u);  // five lines and an empty one above
}

TEST_F(OpenFound, NoOrAReadErrorLeavesTheMemo) {
  pad.memo.Set(u"書きかけ");
  // Answering No loads nothing: Open gives no line and the pad keeps its text.
  dialogs.SetNextAnswers({kNo});
  EXPECT_FALSE(Open());
  EXPECT_EQ(pad.memo.Text(), u"書きかけ");
  EXPECT_EQ(browser.file, u"a.txt");  // the lists show the file, as a click on it would

  // With the file gone, the read fails and an error box is shown, and the pad still keeps its
  // text.
  std::filesystem::remove(testing::FromPathText(dir / "a.txt"));
  EXPECT_FALSE(Open());
  EXPECT_EQ(dialogs.shown.back().title, u"読み込みエラー");
  EXPECT_EQ(pad.memo.Text(), u"書きかけ");
}

}  // namespace
}  // namespace mivona
