#include "core/search_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace mivona {
namespace {

constexpr char16_t kHalfVoicedMark = 0xFF9E;      // ﾞ
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F;  // ﾟ

bool IsHalfWidthKana(char16_t c) { return c >= 0xFF66 && c <= 0xFF9D; }

// Each character's folded form, one character for one: the widths, the
// kana and the case. A half-width kana with its voicing mark is joined apart
// (Composed, below).
class FoldTable {
 public:
  static const FoldTable& Get() {
    static const std::unique_ptr<FoldTable> table(new FoldTable);
    return *table;
  }
  char16_t operator[](char16_t c) const { return fold_[c]; }

 private:
  FoldTable() {
    for (std::size_t c = 0; c < fold_.size(); ++c) fold_[c] = static_cast<char16_t>(c);
    // Full-width ASCII, and the ideographic space.
    for (char16_t c = 0xFF01; c <= 0xFF5E; ++c) fold_[c] = static_cast<char16_t>(c - 0xFEE0);
    fold_[0x3000] = u' ';
    // Hiragana as katakana.
    for (char16_t c = 0x3041; c <= 0x3096; ++c) fold_[c] = static_cast<char16_t>(c + 0x60);
    fold_[0x309D] = 0x30FD;  // ゝ
    fold_[0x309E] = 0x30FE;  // ゞ
    // Half-width katakana and punctuation, ｡ to ﾟ.
    static constexpr char16_t kFullForms[] = {
        0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
        0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
        0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
        0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
        0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
        0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
    for (std::size_t i = 0; i < std::size(kFullForms); ++i) fold_[0xFF61 + i] = kFullForms[i];
    for (char16_t c = u'A'; c <= u'Z'; ++c) fold_[c] = static_cast<char16_t>(c + 0x20);
    for (char16_t c = 0xFF21; c <= 0xFF3A; ++c) fold_[c] = static_cast<char16_t>(c - 0xFEE0 + 0x20);
  }
  std::array<char16_t, 65536> fold_;
};

// A katakana with a voicing mark (ﾞ) or a half-voicing mark (ﾟ) as one
// character (ｶﾞ is ガ, ﾊﾟ is パ); 0 where the two make none.
char16_t Composed(char16_t kana, char16_t mark) {
  const bool voiced = mark == kHalfVoicedMark;
  if (kana >= 0x30AB && kana <= 0x30C2 && (kana - 0x30AB) % 2 == 0) return voiced ? kana + 1 : 0;  // カ…チ
  if (kana == 0x30C4 || kana == 0x30C6 || kana == 0x30C8) return voiced ? kana + 1 : 0;  // ツテト
  if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return voiced ? kana + 1 : kana + 2;
  if (kana == 0x30A6) return voiced ? 0x30F4 : 0;  // ヴ
  if (kana == 0x30EF) return voiced ? 0x30F7 : 0;  // ヷ
  if (kana == 0x30F2) return voiced ? 0x30FA : 0;  // ヺ
  return 0;
}

// The kana a voiced one is made from, where a half-width form could spell it
// in two characters; 0 for any other.
char16_t UnvoicedOf(char16_t c) {
  for (char16_t kana : {c - 1, c - 2})
    for (char16_t mark : {kHalfVoicedMark, kHalfSemiVoicedMark})
      if (Composed(static_cast<char16_t>(kana), mark) == c) return static_cast<char16_t>(kana);
  if (c == 0x30F4) return 0x30A6;
  if (c == 0x30F7) return 0x30EF;
  if (c == 0x30FA) return 0x30F2;
  return 0;
}

bool IsDigit(char16_t folded) { return folded >= u'0' && folded <= u'9'; }
bool IsBracket(char16_t folded) {
  switch (folded) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case 0x3010:  // 【】
    case 0x3011:
    case 0x3014:  // 〔〕
    case 0x3015:
      return true;
    default:
      return false;
  }
}
// What a number may be written with between its digits.
bool IsNumberSeparator(char16_t folded) {
  switch (folded) {
    case u'-':
    case u' ':
    case u'\t':
    case 0x2010:  // the hyphens and dashes, ‐ to ―
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:  // −
    case 0x30FC:  // ー, as an input method gives a hyphen in Japanese mode
      return true;
    default:
      return IsBracket(folded);
  }
}

// Reads text as its folded characters, one at a time, from a place on.
class FoldingReader {
 public:
  FoldingReader(std::u16string_view text, std::size_t from) : text_(text), at_(from) {}

  bool Next(FoldedSpan& span) {
    const FoldTable& fold = FoldTable::Get();
    while (at_ < text_.size()) {
      const char16_t c = text_[at_];
      const char16_t f = fold[c];
      if (IsHalfWidthKana(c) && at_ + 1 < text_.size()) {
        if (const char16_t joined = Composed(f, text_[at_ + 1])) {
          span = {joined, at_, at_ + 2};
          at_ += 2;
          return true;
        }
      }
      if (IsNumberSeparator(f) && Ignored(f)) {
        ++at_;
        continue;
      }
      span = {f, at_, at_ + 1};
      ++at_;
      return true;
    }
    return false;
  }

 private:
  // A separator at the reader's place is ignored between two digits, and a
  // bracket next to a digit.
  bool Ignored(char16_t separator) const {
    const FoldTable& fold = FoldTable::Get();
    std::size_t before = at_;
    while (before > 0 && IsNumberSeparator(fold[text_[before - 1]])) --before;
    std::size_t after = at_ + 1;
    while (after < text_.size() && IsNumberSeparator(fold[text_[after]])) ++after;
    const bool digitBefore = before > 0 && IsDigit(fold[text_[before - 1]]);
    const bool digitAfter = after < text_.size() && IsDigit(fold[text_[after]]);
    return (digitBefore && digitAfter) || (IsBracket(separator) && (digitBefore || digitAfter));
  }

  std::u16string_view text_;
  std::size_t at_;
};

// Whether the folded characters of text from `at` on begin with word; end is
// then where the last of them ends in text.
bool MatchesAt(std::u16string_view text, std::size_t at, std::u16string_view word, std::size_t& end) {
  // The mark of a half-width kana that it joins is no character of its own.
  if (at > 0 && IsHalfWidthKana(text[at - 1]) && Composed(FoldTable::Get()[text[at - 1]], text[at]))
    return false;
  FoldingReader reader(text, at);
  FoldedSpan span{};
  for (const char16_t wanted : word) {
    if (!reader.Next(span) || span.folded != wanted) return false;
  }
  end = span.end;
  return true;
}

// The characters that fold to the word's first one, or to the kana that a
// half-width form spells it from (ｶﾞ starts with ｶ, which folds to カ).
// Where there are more than fit, the first is 0 and the table decides.
SearchQuery::Starts StartsOf(std::u16string_view word) {
  SearchQuery::Starts starts{};
  if (word.empty()) return starts;
  const FoldTable& fold = FoldTable::Get();
  const char16_t first = word[0];
  const char16_t unvoiced = UnvoicedOf(first);
  std::size_t count = 0;
  for (std::size_t c = 0; c < 0x10000; ++c) {
    const char16_t f = fold[static_cast<char16_t>(c)];
    if (f != first && (unvoiced == 0 || f != unvoiced)) continue;
    if (count == starts.size()) return SearchQuery::Starts{};
    starts[count++] = static_cast<char16_t>(c);
  }
  // The rest repeat the first, so that every one can be compared.
  for (std::size_t i = count; i < starts.size(); ++i) starts[i] = starts[0];
  return starts;
}

// All ones where c is one of starts, else 0.
char16_t StartMask(const SearchQuery::Starts& starts, char16_t c) {
  return static_cast<char16_t>(-static_cast<int>(c == starts[0]) | -static_cast<int>(c == starts[1]) |
                               -static_cast<int>(c == starts[2]) | -static_cast<int>(c == starts[3]));
}

// Whether any of kBlock characters from chars on can start the word. Written
// without a branch inside, so that compilers compare many at a time.
constexpr std::size_t kBlock = 16;
bool BlockHasStart(const SearchQuery::Starts& starts, const char16_t* chars) {
  char16_t masks[kBlock];
  for (std::size_t k = 0; k < kBlock; ++k) masks[k] = StartMask(starts, chars[k]);
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < kBlock; k += 4) {
    std::uint64_t four;
    std::memcpy(&four, masks + k, sizeof four);
    any |= four;
  }
  return any != 0;
}

// Whether no folding rule of more than one character touches c: then it
// matches by its folded form alone.
bool IsPlain(char16_t c, char16_t folded) { return !IsHalfWidthKana(c) && !IsNumberSeparator(folded); }

// The first place from `from` on where word occurs, and its end.
std::size_t Find(std::u16string_view text, std::u16string_view word, const SearchQuery::Starts& starts,
                 std::size_t from, std::size_t& end) {
  if (word.empty()) return std::u16string_view::npos;
  const FoldTable& fold = FoldTable::Get();
  const char16_t first = word[0];
  const char16_t unvoiced = UnvoicedOf(first);
  const char16_t other = unvoiced ? unvoiced : first;
  const std::size_t size = text.size();
  const char16_t* chars = text.data();
  for (std::size_t i = from; i < size; ++i) {
    if (starts[0] != 0) {
      // Blocks in which no character can start the word are passed over whole.
      while (i + kBlock <= size && !BlockHasStart(starts, chars + i)) i += kBlock;
      if (i >= size) break;
      if (!StartMask(starts, chars[i])) continue;
    } else {
      const char16_t f = fold[chars[i]];
      if (f != first && f != other) continue;
    }
    // Most words match character by character; only where a folding rule
    // joins or leaves out characters is the reader needed.
    bool special = i > 0 && IsHalfWidthKana(chars[i - 1]);
    std::size_t k = 0;
    for (; !special && k < word.size() && i + k < size; ++k) {
      const char16_t f = fold[chars[i + k]];
      if (!IsPlain(chars[i + k], f))
        special = true;
      else if (f != word[k])
        break;
    }
    if (!special) {
      if (k == word.size()) {
        end = i + k;
        return i;
      }
      continue;
    }
    if (MatchesAt(text, i, word, end)) return i;
  }
  return std::u16string_view::npos;
}

bool IsQuerySpace(char16_t c) { return c == u' ' || c == 0x3000 || c == u'\t'; }

}  // namespace

std::vector<FoldedSpan> FoldWithPlaces(std::u16string_view text) {
  std::vector<FoldedSpan> spans;
  FoldingReader reader(text, 0);
  FoldedSpan span{};
  while (reader.Next(span)) spans.push_back(span);
  return spans;
}

std::u16string FoldForSearch(std::u16string_view text) {
  std::u16string folded;
  for (const FoldedSpan& span : FoldWithPlaces(text)) folded += span.folded;
  return folded;
}

SearchQuery::SearchQuery(std::u16string_view typed) {
  std::size_t start = 0;
  while (start < typed.size()) {
    std::size_t end = start;
    while (end < typed.size() && !IsQuerySpace(typed[end])) ++end;
    std::u16string word = FoldForSearch(typed.substr(start, end - start));
    if (!word.empty() && std::find(words_.begin(), words_.end(), word) == words_.end())
      words_.push_back(std::move(word));
    start = end + 1;
  }
  std::stable_sort(words_.begin(), words_.end(),
                   [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });
  for (const std::u16string& word : words_) starts_.push_back(StartsOf(word));
}

bool SearchQuery::MatchesAll(std::u16string_view text) const {
  if (words_.empty()) return false;
  for (std::size_t w = 0; w < words_.size(); ++w) {
    std::size_t end = 0;
    if (Find(text, words_[w], starts_[w], 0, end) == std::u16string_view::npos) return false;
  }
  return true;
}

bool SearchQuery::Narrows(const SearchQuery& other) const {
  if (other.Empty()) return false;
  return std::all_of(other.words_.begin(), other.words_.end(), [&](const std::u16string& wider) {
    return std::any_of(words_.begin(), words_.end(), [&](const std::u16string& narrower) {
      return narrower.find(wider) != std::u16string::npos;
    });
  });
}

std::size_t FindFolded(std::u16string_view text, std::u16string_view word, std::size_t from) {
  std::size_t end = 0;
  return Find(text, word, StartsOf(word), from, end);
}

std::vector<std::pair<std::size_t, std::size_t>> MatchedRanges(std::u16string_view text,
                                                               const SearchQuery& query) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const std::u16string& word : query.Words()) {
    const SearchQuery::Starts starts = StartsOf(word);
    std::size_t end = 0;
    for (std::size_t at = Find(text, word, starts, 0, end); at != std::u16string_view::npos;
         at = Find(text, word, starts, at + 1, end))
      ranges.emplace_back(at, end);
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::size_t, std::size_t>> joined;
  for (const auto& range : ranges) {
    if (!joined.empty() && range.first <= joined.back().second)
      joined.back().second = std::max(joined.back().second, range.second);
    else
      joined.push_back(range);
  }
  return joined;
}

}  // namespace mivona
