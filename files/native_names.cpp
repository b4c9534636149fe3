#include "files/native_names.h"

#include "files/cp932.h"
#include "files/file_system.h"
#include "files/memo_path.h"
#include "files/utf8.h"

namespace mivona {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

char16_t Escape(char byte) { return static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(byte)); }
char Unescape(char16_t escape) { return static_cast<char>(escape - kEscapeBase); }

// The one character that bytes decode to in code page 932, when they encode
// back to exactly themselves.
bool DecodesToOneCp932Character(std::string_view bytes, char16_t& c) {
  const std::u16string decoded = DecodeCp932(bytes);
  if (decoded.size() != 1 || decoded[0] == u'\uFFFD' || EncodeCp932(decoded) != bytes) return false;
  c = decoded[0];
  return true;
}

// A part of a path's text and what shows for it: one unit of text as
// itself, or the escapes of one character's bytes as the character.
struct ShownPiece {
  std::size_t from, size;  // in the path's text
  std::u16string shown;
};

// The pieces of name, which starts at offset in its path; with
// bytesAsMarks each escaped byte shows as "?" even where it decodes.
void AppendPieces(std::u16string_view name, std::size_t offset, bool bytesAsMarks,
                  std::vector<ShownPiece>& pieces) {
  for (std::size_t i = 0; i < name.size();) {
    if (!IsEscapedByte(name, i)) {
      pieces.push_back({offset + i, 1, std::u16string(1, name[i])});
      ++i;
      continue;
    }
    char16_t c;
    const char pair[2] = {Unescape(name[i]), i + 1 < name.size() ? Unescape(name[i + 1]) : '\0'};
    if (!bytesAsMarks && i + 1 < name.size() && IsEscapedByte(name, i + 1) &&
        DecodesToOneCp932Character(std::string_view(pair, 2), c)) {
      pieces.push_back({offset + i, 2, std::u16string(1, c)});
      i += 2;
    } else {
      const bool decodes = !bytesAsMarks && DecodesToOneCp932Character(std::string_view(pair, 1), c);
      pieces.push_back({offset + i, 1, std::u16string(1, decodes ? c : u'?')});
      i += 1;
    }
  }
}

// Whether the folder whose path is folder holds, beside name (kept by its
// bytes), a name in UTF-8 that reads the same.
bool HasTwin(const std::u16string& folder, std::u16string_view name) {
  return HasEscape(name) &&
         LookAt(PathToNative(JoinFolderAndFile(folder, ShownName(name)))).value_or(FileInfo{}).exists;
}

std::vector<ShownPiece> ShownPieces(const std::u16string& path) {
  std::vector<ShownPiece> pieces;
  for (std::size_t start = 0;;) {
    std::size_t end = path.find(kPathSeparator, start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string_view name = std::u16string_view(path).substr(start, end - start);
    AppendPieces(name, start, start > 0 && HasTwin(path.substr(0, start - 1), name), pieces);
    if (end == path.size()) break;
    pieces.push_back({end, 1, std::u16string(1, kPathSeparator)});
    start = end + 1;
  }
  return pieces;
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
  return c > kEscapeBase && c <= kEscapeBase + 0xFF && (at == 0 || !IsHighSurrogate(text[at - 1]));
}

std::u16string NameFromNative(std::string_view bytes) {
  if (std::optional<std::u16string> utf8 = DecodeUtf8(bytes)) return *utf8;
  std::u16string name;
  for (std::size_t i = 0; i < bytes.size();) {
    char16_t c;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      name += static_cast<char16_t>(bytes[i]);
      i += 1;
    } else if (i + 1 < bytes.size() && DecodesToOneCp932Character(bytes.substr(i, 2), c)) {
      // Its second byte may be an ASCII one: escaped too, it stays the character's.
      name += Escape(bytes[i]);
      name += Escape(bytes[i + 1]);
      i += 2;
    } else {
      name += Escape(bytes[i]);
      i += 1;
    }
  }
  return name;
}

std::u16string PathFromNative(std::string_view bytes) {
  std::u16string path;
  for (std::size_t start = 0;;) {
    const std::size_t slash = bytes.find('/', start);
    path += NameFromNative(bytes.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) return path;
    path += u'/';
    start = slash + 1;
  }
}

std::string NameToNative(std::u16string_view name) {
  if (!HasEscape(name)) return EncodeUtf8(name);
  std::string bytes;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsEscapedByte(name, i)) {
      bytes += Unescape(name[i]);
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
  if (!HasEscape(text)) return std::u16string(text);
  std::vector<ShownPiece> pieces;
  AppendPieces(text, 0, false, pieces);
  std::u16string shown;
  for (const ShownPiece& piece : pieces) shown += piece.shown;
  return shown;
}

std::u16string ShownNameIn(const std::u16string& folder, std::u16string_view name) {
  if (!HasTwin(folder, name)) return ShownName(name);
  std::vector<ShownPiece> pieces;
  AppendPieces(name, 0, true, pieces);
  std::u16string shown;
  for (const ShownPiece& piece : pieces) shown += piece.shown;
  return shown;
}

std::u16string ShownPath(const std::u16string& path) {
  if (!HasEscape(path)) return path;
  std::u16string shown;
  for (const ShownPiece& piece : ShownPieces(path)) shown += piece.shown;
  return shown;
}

std::u16string EditedPath(const std::u16string& kept, std::u16string_view edited) {
  if (!HasEscape(kept)) return std::u16string(edited);
  const std::vector<ShownPiece> pieces = ShownPieces(kept);
  // The pieces still shown at the start, then those at the end.
  std::size_t first = 0, start = 0;
  while (first < pieces.size() && edited.substr(start).starts_with(pieces[first].shown))
    start += pieces[first++].shown.size();
  std::size_t last = pieces.size(), end = edited.size();
  while (last > first && end - start >= pieces[last - 1].shown.size() &&
         edited.substr(0, end).ends_with(pieces[last - 1].shown))
    end -= pieces[--last].shown.size();
  auto at = [&](std::size_t piece) { return piece < pieces.size() ? pieces[piece].from : kept.size(); };
  return kept.substr(0, at(first)) + std::u16string(edited.substr(start, end - start)) +
         kept.substr(at(last));
}

}  // namespace mivona
