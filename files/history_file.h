#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"

namespace mivona {

inline constexpr char kHistoryFileName[] = "Mivona.dat";

using PhraseLists = std::array<std::vector<std::u16string>, kSlotCount>;

// The history file: the seven lists in slot order in code page 932, one entry
// a line, a "," line between sections. Lines end in CR LF, a lone LF or a lone
// CR; the last line needs no line end; lines after the seventh separator are
// ignored. An entry that is exactly "," is not written.
PhraseLists ParsePhraseHistory(std::string_view bytes);
std::string FormatPhraseHistory(const MemoPad& pad);

enum class HistoryLoad { kLoaded, kMissing, kUnreadable };

// Appends the file's entries to the seven lists; the slot texts stay as they are.
HistoryLoad LoadPhraseHistory(MemoPad& pad, const std::string& path = kHistoryFileName);

// Writes the seven lists, all but entries that are exactly ",", replacing
// the file whole or not at all. Once written, each slot is left showing its
// last entry. Returns false, with the slots untouched, when the file could
// not be written.
bool SavePhraseHistory(MemoPad& pad, const std::string& path = kHistoryFileName);

}  // namespace mivona
