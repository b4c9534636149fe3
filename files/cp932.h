#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mivona {

// Code page 932 (Shift_JIS as Windows defines it), the encoding of every file
// the program reads or writes. All conversion goes through these functions.

// Bytes that are not valid code page 932 become U+FFFD, one per bad byte.
std::u16string DecodeCp932(std::string_view bytes);
// The same, appended to text.
void AppendDecodedCp932(std::string_view bytes, std::u16string& text);
// How many code units decoding bytes gives.
std::size_t DecodedCp932Length(std::string_view bytes);

// Characters that code page 932 cannot hold become "?", one per character.
std::string EncodeCp932(std::u16string_view text);
// The same, appended to bytes.
void AppendCp932(std::u16string_view text, std::string& bytes);

// What a file in code page 932 gives back for a character: the character,
// the one whose code is written for it (¥ as "\\", 〜 as ～), or "?" where
// code page 932 has no code for it.
char16_t KeptInCp932(char32_t character);

// The first `limit` distinct characters of text that code page 932 cannot
// hold, in order of appearance (a surrogate pair counts as one character).
std::u16string UnencodableCharacters(std::u16string_view text, std::size_t limit);

}  // namespace mivona
