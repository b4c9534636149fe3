#pragma once

#include <string_view>

namespace mivona {

// Calls onLine(line) for each line of text, without its line end, until it
// returns false. CR LF, a lone LF and a lone CR each end a line; a last line
// without a line end is a line too; an empty text has no lines.
template <typename OnLine>
void ForEachLine(std::u16string_view text, OnLine onLine) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      onLine(text.substr(start));
      return;
    }
    if (!onLine(text.substr(start, end - start))) return;
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

}  // namespace mivona
