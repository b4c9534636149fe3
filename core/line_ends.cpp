#include "core/line_ends.h"

namespace mivona {

std::u16string OneLinePhrase(std::u16string_view text) {
  std::u16string line;
  line.reserve(text.size());
  bool pendingBreak = false;
  for (char16_t c : text) {
    if (IsLineBreak(c)) {
      pendingBreak = !line.empty();
      continue;
    }
    if (pendingBreak) line.push_back(u' ');
    pendingBreak = false;
    line.push_back(c);
  }
  return line;
}

std::u16string WithCrLfLineEnds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!IsLineBreak(c)) {
      out.push_back(c);
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    out.append(u"\r\n");
  }
  return out;
}

}  // namespace mivona
