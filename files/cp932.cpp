#include "cp932.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mivona {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr std::size_t kChunk = 64 * 1024;

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can into out; returns iconv's errno, 0 when all went.
  int Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    char* inPtr = const_cast<char*>(in);
    const std::size_t result = iconv(cd_, &inPtr, &inLeft, &out, &outLeft);
    in = inPtr;
    return result == static_cast<std::size_t>(-1) ? errno : 0;
  }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units of the character starting at text[i].
std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// Runs the UTF-16 → CP932 conversion; calls onUnencodable(position, length)
// for each character that does not convert, and onOutput(bytes, n) for output.
template <typename Unencodable, typename Output>
void EncodeWith(std::u16string_view text, Unencodable onUnencodable, Output onOutput) {
  Converter conv("CP932", kUtf16);
  const char* const begin = reinterpret_cast<const char*>(text.data());
  const char* in = begin;
  std::size_t inLeft = text.size() * sizeof(char16_t);
  char buffer[kChunk];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const int err = conv.Convert(in, inLeft, out, outLeft);
    onOutput(buffer, static_cast<std::size_t>(out - buffer));
    if (err == 0 || err == E2BIG) continue;
    // EILSEQ or EINVAL: the character at `in` has no code page 932 form.
    const std::size_t pos = static_cast<std::size_t>(in - begin) / sizeof(char16_t);
    const std::size_t len = CharacterLength(text, pos);
    if (!onUnencodable(pos, len)) return;
    in += len * sizeof(char16_t);
    inLeft -= len * sizeof(char16_t);
    conv.Reset();
  }
}

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
  Converter conv(kUtf16, "CP932");
  std::u16string text;
  text.reserve(bytes.size());
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char16_t buffer[kChunk / sizeof(char16_t)];
  while (inLeft > 0) {
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    const int err = conv.Convert(in, inLeft, out, outLeft);
    text.append(buffer, static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer)) / sizeof(char16_t));
    if (err == 0 || err == E2BIG) continue;
    // EILSEQ (a bad sequence) or EINVAL (a lead byte cut off at the end).
    text.push_back(u'\uFFFD');
    ++in;
    --inLeft;
    conv.Reset();
  }
  return text;
}

std::string EncodeCp932(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  EncodeWith(
      text,
      [&](std::size_t, std::size_t) {
        bytes.push_back('?');
        return true;
      },
      [&](const char* data, std::size_t n) { bytes.append(data, n); });
  return bytes;
}

std::u16string UnencodableCharacters(std::u16string_view text, std::size_t limit) {
  std::u16string found;
  std::size_t count = 0;
  if (limit == 0) return found;
  EncodeWith(
      text,
      [&](std::size_t pos, std::size_t len) {
        const std::u16string_view ch = text.substr(pos, len);
        for (std::size_t i = 0; i < found.size(); i += CharacterLength(found, i))
          if (std::u16string_view(found).substr(i, CharacterLength(found, i)) == ch) return true;
        found.append(ch);
        return ++count < limit;
      },
      [](const char*, std::size_t) {});
  return found;
}

}  // namespace mivona
