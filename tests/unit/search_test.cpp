// The memo search: how text is compared, how a memo splits into messages,
// and the search over a folder's memo files.

#include <gtest/gtest.h>

#include "core/composer.h"
#include "core/memo_messages.h"
#include "core/search_text.h"

namespace mivona {
namespace {

const std::u16string kSep = kSeparatorLine;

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

struct MatchCase {
  std::u16string query;
  std::u16string text;
  bool matches;
};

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
    SCOPED_TRACE(Utf8(c.query) + " in " + Utf8(c.text));
    EXPECT_EQ(SearchQuery(c.query).MatchesAll(c.text), c.matches);
  }
}

TEST(SearchMatching, MatchedRangesAreThePlacesInTheText) {
  const std::u16string text = u"ﾀﾅｶ様 03-1234-5678、たなか様";
  const auto ranges = MatchedRanges(text, SearchQuery(u"タナカ 0312345678"));
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(text.substr(ranges[0].first, ranges[0].second - ranges[0].first), u"ﾀﾅｶ");
  EXPECT_EQ(text.substr(ranges[1].first, ranges[1].second - ranges[1].first), u"03-1234-5678");
  EXPECT_EQ(text.substr(ranges[2].first, ranges[2].second - ranges[2].first), u"たなか");
  // A voiced half-width kana is matched whole.
  const std::u16string voiced = u"ｶﾞｽ";
  const auto gas = MatchedRanges(voiced, SearchQuery(u"ガ"));
  ASSERT_EQ(gas.size(), 1u);
  EXPECT_EQ(gas[0], (std::pair<std::size_t, std::size_t>(0, 2)));
}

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
  std::u16string text;
  for (const auto& line : lines) text += line + std::u16string(end);
  return text;
}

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
  const std::u16string undated = Joined({kSep, kSep, u"", u"鈴木に", kSep}, u"\r\n");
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
    const std::vector<MemoMessage> messages = SplitIntoMessages(c.memo);
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const MemoMessage& m = messages[i];
      EXPECT_EQ(c.memo.substr(m.begin, m.end - m.begin), c.messages[i][0]) << i;
      EXPECT_EQ(c.memo.substr(m.dateBegin, m.dateLength), c.messages[i][1]) << i;
      EXPECT_EQ(c.memo.substr(m.firstBegin, m.firstLength), c.messages[i][2]) << i;
      EXPECT_EQ(m.line, LineAt(c.memo, m.begin)) << i;
    }
  }
}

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
  EXPECT_LT(*DateKey(u"2026/9/30 23:00:00"), *DateKey(u"2026/10/1 0:00:00"));
}

TEST(MemoMessages, AMessageIsFoundWhereItStandsNow) {
  const std::u16string message = Joined({kSep, u"D", kSep, u"田中から", kSep}, u"\r\n");
  const std::u16string memo = message + u"\r\n" + message + u"\r\n" + u"追記\r\n";
  const std::size_t second = message.size() + 2;
  EXPECT_EQ(PlaceOfMessage(memo, message, second), second);
  EXPECT_EQ(PlaceOfMessage(memo, message, 0), 0u);
  // Another desk added lines above it since: found where it went.
  const std::u16string moved = u"前\r\n前\r\n" + memo;
  EXPECT_EQ(PlaceOfMessage(moved, message, second), second + 6);
  // Gone: where it was, within the memo.
  EXPECT_EQ(PlaceOfMessage(u"短い\r\n", message, second), 4u);
  EXPECT_EQ(LineAt(memo, second), 6u);
  EXPECT_EQ(LineAt(u"a\rb\nc\r\nd", 7), 3u);
}

}  // namespace
}  // namespace mivona
