// Turns a UTF-8 text into code page 932 with CR LF line ends, as the program's
// own text files are; fails on malformed UTF-8 and on any character code
// page 932 cannot hold.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "files/cp932.h"
#include "files/utf8.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: text_to_cp932 INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<std::u16string> decoded = mivona::DecodeUtf8(utf8);
  if (!decoded) {
    std::cerr << argv[1] << ": not well-formed UTF-8\n";
    return 1;
  }
  std::u16string text;
  for (char16_t c : *decoded) {
    if (c == u'\r') continue;
    if (c == u'\n') text += u'\r';
    text += c;
  }
  const std::u16string lost = mivona::UnencodableCharacters(text, 10);
  if (!lost.empty()) {
    std::cerr << argv[1] << ": characters without a code page 932 form\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << mivona::EncodeCp932(text);
  return out ? 0 : 1;
}
