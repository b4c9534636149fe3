#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"

namespace mivona {

// The recovery journal's bytes (files/recovery_journal.h keeps the file):
// a header line, then records, each with its length and a CRC-32 of its
// contents, so that a record torn by a crash is found; the records before
// it stand. Texts are kept as UTF-16 code units, exactly.

// What a journal holds.
struct JournalState {
  std::optional<std::u16string> memo;  // nothing: the memo has nothing unsaved

  // The changes of the histories, removals among them, in order.
  std::vector<RecordedPhrase> phrases;
  // The whole path of the memo folder it is for; empty in the journals of
  // the earlier version, which lay in that folder.
  std::string folder = {};
  bool operator==(const JournalState&) const = default;
};

JournalState ParseJournal(std::string_view bytes);
// The same, reading a journal of size bytes record by record through
// readAt (n bytes at an offset; false when they could not all be read), so
// that only records that make sense are ever held.
using ReadAt = std::function<bool(std::uint64_t at, std::size_t n, char* into)>;
JournalState ParseJournal(std::uint64_t size, const ReadAt& readAt);
// The records that make a journal hold state, header included.
std::string FormatJournal(const JournalState& state);
// The size of FormatJournal's bytes for a state of folder and memo whose
// phrases' records take phraseBytes.
std::size_t FormattedJournalSize(const std::string& folder, const std::optional<std::u16string>& memo,
                                 std::size_t phraseBytes);

// Records to append to a journal, each a change of the state it holds.
class JournalRecords {
 public:
  void MemoSet(std::u16string_view memo);
  // Of the memo, removed units from from on gave way to inserted.
  void MemoEdited(std::size_t from, std::size_t removed, std::u16string_view inserted);
  // The memo has nothing unsaved any more.
  void MemoSaved();
  void Phrase(const RecordedPhrase& phrase);
  // The phrases so far are in the history file: the journal holds none.
  void PhrasesWritten();
  const std::string& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }

 private:
  std::string bytes_;
};

}  // namespace mivona
