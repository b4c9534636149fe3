// Code page 932 both ways: decoding any bytes and encoding any text never
// crash; decoding then encoding valid bytes gives the same bytes, wherever
// the bytes use the code that encoding chooses (code page 932 has a few
// characters with two codes); encoding then decoding keeps every character
// that code page 932 holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/cp932.h"

using namespace mivona;

namespace {

// Whether every code in bytes is valid and the one encoding would choose.
bool CanonicalCodes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    std::u16string one = DecodeCp932(bytes.substr(i, 1));
    if (one == u"\uFFFD") {  // a lead byte, or a bad one
      if (i + 1 >= bytes.size()) return false;
      length = 2;
      one = DecodeCp932(bytes.substr(i, 2));
      if (one.size() != 1 || one == u"\uFFFD") return false;
    }
    if (EncodeCp932(one) != bytes.substr(i, length)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = DecodeCp932(bytes);
  if (text.size() > bytes.size()) std::abort();
  const std::string encoded = EncodeCp932(text);
  if (CanonicalCodes(bytes) && encoded != bytes) std::abort();
  if (text.find(u'\uFFFD') == std::u16string::npos && DecodeCp932(encoded) != text) std::abort();

  // The same bytes taken as UTF-16 text.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  const std::string unitBytes = EncodeCp932(units);
  const std::u16string lost = UnencodableCharacters(units, 1);
  if (lost.empty() && DecodeCp932(unitBytes).size() != units.size()) std::abort();
  return 0;
}
