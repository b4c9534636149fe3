// Code page 932 against glibc's iconv, the authority on Linux.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>

#include "files/cp932.h"

namespace mivona {
namespace {
// Streams the whole text through iconv, with the same rules for what it
// cannot convert: one U+FFFD per bad byte, one "?" per character.
std::u16string DecodeWithIconv(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  std::u16string text;
  char* in = const_cast<char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    char16_t buffer[256];
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    // out has advanced past each byte written, so the byte count halved is the number of UTF-16
    // units iconv produced.
    text.append(buffer, static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer)) / 2);
    // E2BIG only means the buffer filled, so the loop runs again. Any other failure, such as a bad
    // byte or a lead byte cut off at the end, becomes one U+FFFD, and the input moves past a
    // single byte.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text.push_back(u'\uFFFD');
      ++in;
      --left;
      // Resets the converter to its initial state before it resumes after the skipped byte.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return text;
}

std::string EncodeWithIconv(const std::u16string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  std::string bytes;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t left = text.size() * 2;
  while (left > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    bytes.append(buffer, static_cast<std::size_t>(out - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const char16_t c = *reinterpret_cast<char16_t*>(in);
      // A high surrogate followed by a low one is one character, so it is skipped whole. For
      // example, U+1F600 arrives as D83D DE00 (four bytes) and yields a single "?".
      const std::size_t units = c >= 0xD800 && c <= 0xDBFF && left >= 4 &&
                                        reinterpret_cast<char16_t*>(in)[1] >= 0xDC00 &&
                                        reinterpret_cast<char16_t*>(in)[1] <= 0xDFFF
                                    ? 2
                                    : 1;
      bytes.push_back('?');
      in += units * 2;
      left -= units * 2;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return bytes;
}

TEST(Cp932, MatchesIconvForEveryCode) {
  // Every UTF-16 unit is tried, lone surrogates included.
  for (unsigned c = 0; c < 0x10000; ++c) {
    const std::u16string one(1, static_cast<char16_t>(c));
    ASSERT_EQ(EncodeCp932(one), EncodeWithIconv(one)) << std::hex << c;
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    // Every byte pair is tried, with the high byte of code first. This covers lead bytes with
    // every trail byte and also pairs of single-byte characters.
    const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    ASSERT_EQ(DecodeCp932(two), DecodeWithIconv(two)) << std::hex << code;
  }
}

TEST(Cp932, MatchesIconvOnRandomInput) {
  // A fixed seed makes each failing round repeatable.
  std::mt19937 rng(932);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 64, '\0');
    // Three bytes in four come from 0x80 to 0xFF, so lead bytes and invalid bytes are common.
    for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x100);
    ASSERT_EQ(DecodeCp932(bytes), DecodeWithIconv(bytes)) << "round " << round;
    // The length alone must agree with a full decode.
    ASSERT_EQ(DecodedCp932Length(bytes), DecodeCp932(bytes).size()) << "round " << round;

    std::u16string text(rng() % 32, u'\0');
    // Two characters in three come from U+3000 to U+9FFF.
    for (char16_t& c : text) c = static_cast<char16_t>(rng() % 3 ? 0x3000 + rng() % 0x7000 : rng() % 0x10000);
    ASSERT_EQ(EncodeCp932(text), EncodeWithIconv(text)) << "round " << round;
  }
}

}  // namespace
}  // namespace mivona
