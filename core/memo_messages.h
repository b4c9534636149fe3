#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivona {

// One message of a memo: a framed block as the composer writes it (the
// separator line, the date, the separator line, the phrases, the closing
// separator line), or a run of lines outside any frame. A frame the memo
// ends inside, never closed, is a message up to the memo's end.
struct MemoMessage {
  std::uint32_t begin = 0;  // where its first line starts in the memo
  std::uint32_t end = 0;    // where its last line ends, line end included
  std::uint32_t line = 0;   // the number of its first line, from 0
  // The date line between the two upper separators, and the first line of
  // its phrases, as places in the memo; a length of 0 where there is none.
  std::uint32_t dateBegin = 0;
  std::uint32_t dateLength = 0;
  std::uint32_t firstBegin = 0;
  std::uint32_t firstLength = 0;
};

// The messages of a memo, in order. Lines end in CR LF, a lone LF or a lone CR.
std::vector<MemoMessage> SplitIntoMessages(std::u16string_view memo);

// A date line as the clock writes it in a Japanese office, year/month/day
// and a time ("2026/12/13 9:05:07", "2026/12/13"), as one number that
// orders dates: YYYYMMDDhhmmss. Nothing for any other text.
std::optional<std::int64_t> DateKey(std::u16string_view dateLine);

// Where a message of text stands in memo now: the occurrence of text nearest
// to expectedBegin, or, where the memo no longer holds it, expectedBegin
// itself, kept within the memo. The memo may have changed since the message
// was found in it.
std::size_t PlaceOfMessage(std::u16string_view memo, std::u16string_view text, std::size_t expectedBegin);

// The number of the line that the place in memo is on, from 0.
std::size_t LineAt(std::u16string_view memo, std::size_t place);

}  // namespace mivona
