#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mivona {

// How the memo search compares text: what a person reading a memo takes for
// the same. Full-width and half-width forms are one (ＡＢＣ/ABC, ０３/03,
// ｶﾞ/ガ), hiragana and katakana are one (たなか/タナカ), Latin letters ignore
// case, and in a run of digits hyphens, spaces and brackets are ignored
// (03-1234-5678, 0312345678 and ０３（１２３４）５６７８ are one number), as are
// brackets around it. The memo's own text is never changed: it is compared
// through this folding as it is read.

// A folded character, and the characters of the text it stands for.
struct FoldedSpan {
  char16_t folded;
  std::size_t begin;  // in the text
  std::size_t end;
};

// The folded form of text, each character with where it came from.
std::vector<FoldedSpan> FoldWithPlaces(std::u16string_view text);
// The folded form of text alone.
std::u16string FoldForSearch(std::u16string_view text);

// What the user typed: words separated by spaces (full-width ones too),
// each of which must occur. Words that fold to nothing are left out.
class SearchQuery {
 public:
  explicit SearchQuery(std::u16string_view typed);

  bool Empty() const { return words_.empty(); }
  // The folded words, longest first: a long word rules a message out sooner.
  const std::vector<std::u16string>& Words() const { return words_; }

  // Whether every word occurs in text (an empty query matches nothing).
  bool MatchesAll(std::u16string_view text) const;

  // Whether every text this query matches is also matched by other: each of
  // other's words lies inside one of this query's words. Typing on narrows a
  // search so, and then only the last results need looking at.
  bool Narrows(const SearchQuery& other) const;

  // The characters of text that can start a word's match, at most this many.
  static constexpr std::size_t kStarts = 4;
  using Starts = std::array<char16_t, kStarts>;

 private:
  std::vector<std::u16string> words_;
  std::vector<Starts> starts_;  // for each word
};

// Where a folded word occurs in text, from `from` on: the first occurrence's
// place in text, or npos.
std::size_t FindFolded(std::u16string_view text, std::u16string_view word, std::size_t from = 0);

// Every place in text where a word of query occurs, as [begin, end) ranges
// of text in order, overlapping ones joined: what the preview marks.
std::vector<std::pair<std::size_t, std::size_t>> MatchedRanges(std::u16string_view text,
                                                               const SearchQuery& query);

}  // namespace mivona
