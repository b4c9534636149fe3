#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"
#include "files/text_lines.h"

namespace mivona {

inline constexpr char kHistoryFileName[] = "Mivona.dat";

using PhraseLists = std::array<std::vector<std::u16string>, kSlotCount>;

// The history file: the seven lists in slot order in code page 932, one entry
// a line, a "," line between sections. Lines end in CR LF, a lone LF or a lone
// CR; the last line needs no line end; lines after the seventh separator are
// ignored. An entry that is exactly "," is not written.
PhraseLists ParsePhraseHistory(std::string_view bytes);

// The same reading for a file that comes in pieces of any size, as it is
// read: each entry's line is handed on, in code page 932, with its slot as
// soon as it ends, so neither the file nor its text is ever held whole.
class HistoryReader {
 public:
  using OnEntry = std::function<void(Slot, std::string_view)>;
  explicit HistoryReader(OnEntry onEntry) : onEntry_(std::move(onEntry)) {}
  void Feed(std::string_view piece);
  // The file ended.
  void Finish();

 private:
  bool Line(std::string_view line);

  OnEntry onEntry_;
  PieceLines lines_;
  std::size_t section_ = 0;
};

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
