#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"
#include "core/text_lines.h"
#include "files/file_system.h"

namespace mivona {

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

// The seven lists, held apart from a pad's slots where a save merges them.
using HistoryLists = std::array<PhraseSlot, kSlotCount>;

std::string FormatPhraseHistory(const HistoryLists& lists);
std::string FormatPhraseHistory(const MemoPad& pad);

enum class HistoryLoad { kLoaded, kMissing, kUnreadable };

// How lists read from the file are kept: for the rest of the run, or only
// until a merge has written them.
enum class Kept { kForTheRun, kForAMerge };

// Reads the history file at path into lists of their own, and the stamp of
// the file the entries came from: a file that fails part-way leaves nothing
// half read. Lists kept for the run take their room once. No lock is needed
// to read it, as every save replaces it whole.
HistoryLoad ReadHistoryFile(const std::string& path, HistoryLists& lists, FileInfo& stamp, Kept kept);

}  // namespace mivona
