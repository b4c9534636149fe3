#include "files/cp932.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivona {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // Converts the whole input; returns the output size, or -1 for an error.
  int Convert(const void* input, std::size_t size, void* output, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = static_cast<char*>(const_cast<void*>(input));
    char* out = static_cast<char*>(output);
    const std::size_t result = iconv(cd_, &in, &size, &out, &room);
    if (result == static_cast<std::size_t>(-1) || size != 0) return -1;
    return static_cast<int>(out - static_cast<char*>(output));
  }

 private:
  iconv_t cd_;
};

// iconv is the authority on code page 932. Asking it one character at a time
// is slow on long texts, so its answers for every code are asked once and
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
    Iconv decode(kUtf16, "CP932");
    char16_t out[4];
    std::array<char16_t, 256> trails;
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char in = static_cast<unsigned char>(b);
      if (decode.Convert(&in, 1, out, sizeof out) == 2) {
        single[b] = out[0];
        continue;
      }
      bool leads = false;
      trails.fill(kInvalid);
      for (unsigned t = 0; t < 256; ++t) {
        const unsigned char twoBytes[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
        if (decode.Convert(twoBytes, 2, out, sizeof out) == 2) {
          trails[t] = out[0];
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
    Iconv encode("CP932", kUtf16);
    unsigned char bytes[4];
    for (unsigned c = 0; c < 65536; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const char16_t in = static_cast<char16_t>(c);
      const int n = encode.Convert(&in, sizeof in, bytes, sizeof bytes);
      if (n == 1) code[c] = bytes[0];
      if (n == 2) code[c] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }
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
