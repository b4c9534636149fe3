// Turns a UTF-8 text into code page 932 with CR LF line ends, as the program's
// own text files are; fails on any character code page 932 cannot hold.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cp932.h"

namespace {

std::u16string FromUtf8(const std::string& in) {
  std::u16string out;
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < in.size(); ++k) code = (code << 6) | (in[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: text_to_cp932 INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::u16string text;
  for (char16_t c : FromUtf8(utf8)) {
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
