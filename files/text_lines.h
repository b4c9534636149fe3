#pragma once

#include <string_view>

namespace mivona {

// Calls onLine(line) for each line of text, without its line end, until it
// returns false. CR LF, a lone LF and a lone CR each end a line; a last line
// without a line end is a line too; an empty text has no lines.
// Works on code page 932 bytes as well as on text: CR and LF never occur
// inside a two-byte code.
template <typename Char, typename OnLine>
void ForEachLine(std::basic_string_view<Char> text, OnLine onLine) {
  std::size_t start = 0;
  while (start < text.size()) {
    // A plain loop: find_first_of looks each character up in the set.
    std::size_t end = start;
    while (end < text.size() && text[end] != Char('\r') && text[end] != Char('\n')) ++end;
    if (end == text.size()) {
      onLine(text.substr(start));
      return;
    }
    if (!onLine(text.substr(start, end - start))) return;
    start = end + (text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n') ? 2 : 1);
  }
}

}  // namespace mivona
