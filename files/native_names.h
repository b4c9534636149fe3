#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mivona {

// On Linux file names on disk are bytes; the program keeps each name as a
// text that comes back to exactly its bytes, and shows it as the user reads it.
// A name that is UTF-8 is that text. Any other name (as unzipping an archive
// made on Windows leaves them, in code page 932 bytes) keeps its bytes: each
// byte 0x80..0xFF, and each byte of a two-byte code page 932 character,
// becomes an escape, the lone surrogate U+DC00 + byte, which no text decoded
// from UTF-8 holds; the other bytes are their ASCII characters. A name in
// code page 932 and the same name in UTF-8 are thus two texts, each of its
// own file. The lists and the path field show an escaped name decoded from
// code page 932 where its bytes decode, "?" for a byte where not.

// The escape of a byte that a name's text holds.
bool IsEscapedByte(std::u16string_view text, std::size_t at);
// Whether text holds any.
bool HasEscape(std::u16string_view text);

// The text of a name's bytes.
std::u16string NameFromNative(std::string_view bytes);
// The text of a path's bytes, name by name.
std::u16string PathFromNative(std::string_view bytes);

// The bytes of a name's text: UTF-8, or, for text that holds escapes, code
// page 932 with the escaped bytes as they were.
std::string NameToNative(std::u16string_view name);

// Text as it reads: the escaped bytes decoded from code page 932, each byte
// that decodes to nothing as "?".
std::u16string ShownName(std::u16string_view text);

// A name of folder as the lists show it: as it reads, but a name kept by
// its bytes beside a name in UTF-8 that reads the same shows each of its
// escaped bytes as "?", so that the two can be told apart.
std::u16string ShownNameIn(const std::u16string& folder, std::u16string_view name);
// A path as the path field shows it: each of its names so.
std::u16string ShownPath(const std::u16string& path);

// The path text after the user edited its shown form (ShownPath(kept))
// into edited: what is left of the shown text at its start and at its end
// keeps its bytes, what was typed is text.
std::u16string EditedPath(const std::u16string& kept, std::u16string_view edited);

// The path the file functions take for a path's text. On Linux its bytes,
// each of its names by NameToNative. On Windows, whose names are UTF-16
// text, the text in UTF-8, which the file functions give the system as
// UTF-16 again; no escapes.
std::string PathToNative(const std::u16string& path);

// The process's current folder as a path's text.
std::u16string CurrentFolder();

// Whether folder is a folder whose names can be listed.
bool FolderCanBeListed(const std::u16string& folder);

struct FolderEntry {
  std::u16string name;
  bool folder = false;  // else a regular file
};

// The folders and regular files of folder, a link by what it names; hidden
// entries, ".", ".." and anything else (FIFOs, devices, dangling links) are
// left out. Empty when folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::u16string& folder);

}  // namespace mivona
