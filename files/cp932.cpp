#include "files/cp932.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/cp932_system.h"

namespace mivona {
namespace {

// Where the systems' converters part, the program's code page 932 is one and
// the same: a file reads and saves alike on Linux and on Windows.
// Windows reads the byte 0x80 as U+0080 and writes U+0080 and U+F8F0..U+F8F3
// as the lone bytes 0x80, 0xA0, 0xFD..0xFF, which iconv does not: these
// bytes stay invalid, and those characters without a code.
constexpr unsigned char kNoSingleByte[] = {0x80, 0xA0, 0xFD, 0xFE, 0xFF};
constexpr char16_t kNoCodeFor[] = {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3};
// iconv writes the JIS forms of these characters, as Linux's input methods
// and many pages give them, as the code page 932 characters they look like
// (read back as those); Windows writes "?" for them.
struct OneWayCode {
  char16_t character;
  std::uint16_t code;
};
constexpr OneWayCode kOneWayCodes[] = {
    {0x00A2, 0x8191},  // ¢ as ￠
    {0x00A3, 0x8192},  // £ as ￡
    {0x00A5, 0x5C},    // ¥ as the backslash
    {0x00AC, 0x81CA},  // ¬ as ￢
    {0x2014, 0x815C},  // — as ―
    {0x2016, 0x8161},  // ‖ as ∥
    {0x203E, 0x7E},    // ‾ as ~
    {0x2212, 0x817C},  // − as －
    {0x301C, 0x8160},  // 〜 as ～
};

// The system's converter is the authority on code page 932. Asking it one
// character at a time is slow on long texts, so its answers for every code are asked once and
// kept in tables: one for each way, each made when first needed (a program
// that only reads never makes the other).
class DecodeTable {
 public:
  static const DecodeTable& Get() {
    static const std::unique_ptr<DecodeTable> table(new DecodeTable);
    return *table;
  }

  static constexpr char16_t kInvalid = 0xFFFF;  // no character of code page 932 decodes to it

  std::array<char16_t, 256> single;  // a byte alone, or kInvalid
  // A lead byte's row of trail bytes in pairs, counted from 1; 0 for a byte
  // that leads no two-byte code.
  std::array<std::uint8_t, 256> row;
  std::vector<char16_t> pairs;  // (row - 1) << 8 | trail, or kInvalid

  char16_t Pair(unsigned char lead, unsigned char trail) const {
    return pairs[static_cast<std::size_t>(row[lead] - 1) << 8 | trail];
  }

 private:
  DecodeTable() {
    single.fill(kInvalid);
    row.fill(0);
    SystemCp932 system;
    std::array<char16_t, 256> trails;
    for (unsigned b = 0; b < 256; ++b) {
      const char in = static_cast<char>(b);
      if (std::find(std::begin(kNoSingleByte), std::end(kNoSingleByte), b) != std::end(kNoSingleByte))
        continue;
      if (const std::optional<char16_t> c = system.Decode(std::string_view(&in, 1))) {
        single[b] = *c;
        continue;
      }
      bool leads = false;
      trails.fill(kInvalid);
      for (unsigned t = 0; t < 256; ++t) {
        const char twoBytes[2] = {static_cast<char>(b), static_cast<char>(t)};
        if (const std::optional<char16_t> c = system.Decode(std::string_view(twoBytes, 2))) {
          trails[t] = *c;
          leads = true;
        }
      }
      if (!leads) continue;
      pairs.insert(pairs.end(), trails.begin(), trails.end());
      row[b] = static_cast<std::uint8_t>(pairs.size() / 256);
    }
  }
};

class EncodeTable {
 public:
  static const EncodeTable& Get() {
    static const std::unique_ptr<EncodeTable> table(new EncodeTable);
    return *table;
  }

  static constexpr std::uint16_t kNoCode = 0xFFFF;  // 0xFF is no lead byte

  // UTF-16 unit → byte (< 0x100) or lead << 8 | trail, or kNoCode (so for
  // every surrogate: code page 932 has nothing outside the basic plane)
  std::array<std::uint16_t, 65536> code;

 private:
  EncodeTable() {
    code.fill(kNoCode);
    SystemCp932 system;
    for (unsigned c = 0; c < 65536; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string bytes = system.Encode(static_cast<char16_t>(c));
      const auto byte = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
      };
      if (bytes.size() == 1) code[c] = byte(0);
      if (bytes.size() == 2) code[c] = static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    }
    for (const char16_t c : kNoCodeFor) code[c] = kNoCode;
    for (const OneWayCode& oneWay : kOneWayCodes) code[oneWay.character] = oneWay.code;
  }
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units of the character starting at text[i].
std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
  std::u16string text;
  AppendDecodedCp932(bytes, text);
  return text;
}

namespace {

// Hands each decoded unit to put, and returns how many there were.
template <typename Put>
std::size_t Decode(std::string_view bytes, Put put) {
  const DecodeTable& t = DecodeTable::Get();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t units = 0;
  for (std::size_t i = 0; i < size; ++units) {
    const unsigned char b = in[i];
    if (t.single[b] != DecodeTable::kInvalid) {
      put(t.single[b]);
      ++i;
    } else if (t.row[b] && i + 1 < size && t.Pair(b, in[i + 1]) != DecodeTable::kInvalid) {
      put(t.Pair(b, in[i + 1]));
      i += 2;
    } else {
      // A bad byte, or a lead byte whose trail is bad or missing: one U+FFFD
      // for the byte, and the next byte starts afresh.
      put(u'\uFFFD');
      ++i;
    }
  }
  return units;
}

}  // namespace

void AppendDecodedCp932(std::string_view bytes, std::u16string& text) {
  const std::size_t start = text.size();
  text.resize(start + bytes.size());
  char16_t* out = text.data() + start;
  const std::size_t units = Decode(bytes, [&](char16_t c) { *out++ = c; });
  text.resize(start + units);
}

std::size_t DecodedCp932Length(std::string_view bytes) {
  return Decode(bytes, [](char16_t) {});
}

std::string EncodeCp932(std::u16string_view text) {
  std::string bytes;
  AppendCp932(text, bytes);
  return bytes;
}

void AppendCp932(std::u16string_view text, std::string& bytes) {
  const EncodeTable& t = EncodeTable::Get();
  std::size_t out = bytes.size();
  bytes.resize(out + text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    const std::uint16_t code = t.code[c];
    if (code == EncodeTable::kNoCode) {
      bytes[out++] = '?';
      i += CharacterLength(text, i);
      continue;
    }
    if (code >= 0x100) bytes[out++] = static_cast<char>(code >> 8);
    bytes[out++] = static_cast<char>(code & 0xFF);
    ++i;
  }
  bytes.resize(out);
}

char16_t KeptInCp932(char32_t character) {
  if (character > 0xFFFF) return u'?';
  const std::uint16_t code = EncodeTable::Get().code[character];
  if (code == EncodeTable::kNoCode) return u'?';
  const DecodeTable& t = DecodeTable::Get();
  const char16_t back =
      code < 0x100 ? t.single[code]
                   : t.Pair(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF));
  return back == DecodeTable::kInvalid ? u'?' : back;
}

std::u16string UnencodableCharacters(std::u16string_view text, std::size_t limit) {
  const EncodeTable& t = EncodeTable::Get();
  std::u16string found;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < limit;) {
    const std::size_t length = CharacterLength(text, i);
    if (t.code[text[i]] == EncodeTable::kNoCode) {
      const std::u16string_view ch = text.substr(i, length);
      bool seen = false;
      for (std::size_t k = 0; k < found.size() && !seen; k += CharacterLength(found, k))
        seen = std::u16string_view(found).substr(k, CharacterLength(found, k)) == ch;
      if (!seen) {
        found.append(ch);
        ++count;
      }
    }
    i += length;
  }
  return found;
}

}  // namespace mivona
