#include "files/native_names.h"

#include "files/cp932.h"
#include "files/utf8.h"

namespace mivona {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The one character that bytes decode to in code page 932, when they encode
// back to exactly themselves.
bool DecodesToOneCp932Character(std::string_view bytes, char16_t& c) {
  const std::u16string decoded = DecodeCp932(bytes);
  if (decoded.size() != 1 || decoded[0] == u'\uFFFD' || EncodeCp932(decoded) != bytes) return false;
  c = decoded[0];
  return true;
}

}  // namespace

bool HasEscape(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsEscapedByte(text, i)) return true;
  return false;
}

bool IsEscapedByte(std::u16string_view text, std::size_t at) {
  const char16_t c = text[at];
  // A low surrogate after a high one is half of a character.
  return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && (at == 0 || !IsHighSurrogate(text[at - 1]));
}

std::u16string NameFromNative(std::string_view bytes) {
  if (std::optional<std::u16string> utf8 = DecodeUtf8(bytes)) return *utf8;
  std::u16string name;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    char16_t c;
    if (byte < 0x80) {
      name += static_cast<char16_t>(byte);
      i += 1;
    } else if (i + 1 < bytes.size() && DecodesToOneCp932Character(bytes.substr(i, 2), c)) {
      name += c;
      i += 2;
    } else if (DecodesToOneCp932Character(bytes.substr(i, 1), c)) {
      name += c;
      i += 1;
    } else {
      name += static_cast<char16_t>(kEscapeBase + byte);
      i += 1;
    }
  }
  return name;
}

std::string NameToNative(std::u16string_view name) {
  if (!HasEscape(name)) return EncodeUtf8(name);
  std::string bytes;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsEscapedByte(name, i)) {
      bytes += static_cast<char>(name[i] - kEscapeBase);
      continue;
    }
    // A character typed into such a name that code page 932 lacks keeps its UTF-8.
    const std::size_t length = IsHighSurrogate(name[i]) && i + 1 < name.size() ? 2 : 1;
    const std::u16string_view character = name.substr(i, length);
    const std::string cp932 = EncodeCp932(character);
    bytes += DecodeCp932(cp932) == character ? cp932 : EncodeUtf8(character);
    i += length - 1;
  }
  return bytes;
}

std::u16string ShownName(std::u16string_view text) {
  std::u16string shown(text);
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (IsEscapedByte(text, i)) shown[i] = u'?';
  return shown;
}

}  // namespace mivona
