#pragma once

#include <string>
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

// ForEachLine for bytes that come in pieces, as they are read: a line that
// runs across pieces is handed on whole, and a CR LF split between two
// pieces is one line end.
class PieceLines {
 public:
  // Calls onLine(line) for each line that ends in piece, until it returns false.
  template <typename OnLine>
  void Feed(std::string_view piece, OnLine onLine) {
    std::size_t start = 0;
    if (afterCr_ && !piece.empty()) {
      afterCr_ = false;
      if (piece[0] == '\n') start = 1;
    }
    while (start < piece.size() && !stopped_) {
      std::size_t end = start;
      while (end < piece.size() && piece[end] != '\r' && piece[end] != '\n') ++end;
      if (end == piece.size()) {
        partial_.append(piece.substr(start));
        return;
      }
      if (partial_.empty()) {
        stopped_ = !onLine(piece.substr(start, end - start));
      } else {
        partial_.append(piece.substr(start, end - start));
        stopped_ = !onLine(std::string_view(partial_));
        partial_.clear();
      }
      start = end + 1;
      if (piece[end] == '\r') {
        if (start == piece.size())
          afterCr_ = true;
        else if (piece[start] == '\n')
          ++start;
      }
    }
  }

  // The text ended: a last line without a line end is a line too.
  template <typename OnLine>
  void Finish(OnLine onLine) {
    if (!stopped_ && !partial_.empty()) onLine(std::string_view(partial_));
    partial_.clear();
    stopped_ = true;
  }

 private:
  std::string partial_;   // the start of a line that ends in a later piece
  bool afterCr_ = false;  // the last piece ended in CR: an LF first in the next ends no line
  bool stopped_ = false;
};

}  // namespace mivona
