#pragma once

#include <string>
#include <string_view>

namespace mivona {

// CR, LF, and the Unicode line and paragraph separators (U+2028, U+2029):
// each ends a line wherever text comes from.
constexpr bool IsLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

// A phrase slot holds one line: line breaks at the start or the end are
// dropped, and each run of them inside the text becomes one space.
std::u16string OneLinePhrase(std::u16string_view text);

// The memo's line ends are CR LF: each CR LF pair, lone CR, lone LF, U+2028
// and U+2029 in text becomes one CR LF.
std::u16string WithCrLfLineEnds(std::u16string_view text);

}  // namespace mivona
