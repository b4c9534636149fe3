#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mivona {

// On Linux file names on disk are bytes; the program shows and keeps them as text.
// A name that is UTF-8 is that text. Any other name (as unzipping an archive
// made on Windows leaves them, in code page 932 bytes) is read as code page
// 932 where its bytes decode to characters that encode back to exactly those
// bytes; each byte that does not becomes an escape, the lone surrogate
// U+DC00 + byte, which no text decoded from UTF-8 holds. Every name thus
// comes back to its own bytes.

// The escape of a byte 0x80..0xFF that a name's text holds.
bool IsEscapedByte(std::u16string_view text, std::size_t at);
// Whether text holds any.
bool HasEscape(std::u16string_view text);

// The text of a name's bytes.
std::u16string NameFromNative(std::string_view bytes);

// The bytes of a name's text: UTF-8, or, for text that holds escapes, code
// page 932 with the escaped bytes as they were.
std::string NameToNative(std::u16string_view name);

// Text as the lists and the path field show it: each escaped byte as "?".
std::u16string ShownName(std::u16string_view text);

// The path the file functions take for a path's text. On Linux its bytes,
// each of its names by NameToNative; a name that no entry has in UTF-8 but
// one has in code page 932 takes those bytes, so that a name decoded from
// code page 932 finds its own file again. On Windows, whose names are
// UTF-16 text, the text in UTF-8, which the file functions give the system
// as UTF-16 again; no escapes.
std::string PathToNative(const std::u16string& path);

struct FolderEntry {
  std::u16string name;
  bool folder = false;  // else a regular file
};

// The folders and regular files of folder, a link by what it names; hidden
// entries, ".", ".." and anything else (FIFOs, devices, dangling links) are
// left out. Empty when folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::u16string& folder);

}  // namespace mivona
