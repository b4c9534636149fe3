#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"
#include "core/text_lines.h"
#include "files/lock_file.h"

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

// The seven lists, held apart from a pad's slots where a save merges them.
using HistoryLists = std::array<PhraseSlot, kSlotCount>;

std::string FormatPhraseHistory(const HistoryLists& lists);
std::string FormatPhraseHistory(const MemoPad& pad);

enum class HistoryLoad { kLoaded, kMissing, kUnreadable };

// Appends the file's entries to the seven lists; the slot texts stay as they
// are. The pad remembers the file as it was read (or that there was none),
// and that its lists hold a phrase once as the file keeps it, in code page 932.
HistoryLoad LoadPhraseHistory(MemoPad& pad, const std::string& path = kHistoryFileName);

// Applies this run's changes, in their order, to lists read from the file,
// with the rule that recorded them in the pad: a phrase its list does not
// hold (as the file keeps it) goes on top, one it holds keeps its place.
void MergeIntoLists(HistoryLists& lists, const std::vector<RecordedPhrase>& changes);

// Writes the seven lists, all but entries that are exactly ",", replacing
// the file whole or not at all, under the file's save lock. When the file
// changed since the pad last read or wrote it (another copy of the program
// saved its histories), what it holds now takes this run's unwritten
// phrases (MergeIntoLists) and that is written instead: the pad's lists
// stay as they are. A pad that never read the file writes its lists. Once
// written, each slot is left showing its last entry. Returns false, with
// the slots and the file untouched, when the file could not be written, the
// lock stayed held, or the changed file could not be read; staleHolder then
// names whoever left a stale lock file that this user may not remove.
bool SavePhraseHistory(MemoPad& pad, const std::string& path = kHistoryFileName, Desk& desk = Desk::Real(),
                       std::optional<LockHolder>* staleHolder = nullptr);

}  // namespace mivona
