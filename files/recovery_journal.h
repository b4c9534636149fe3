#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"
#include "files/posix_fd.h"

namespace mivona {

// The recovery journal keeps what is on disk nowhere else, so that a crash,
// a kill, a power cut or a closed window loses none of it: the memo's text
// while it holds changes that no file has, and the phrases recorded and the
// entries removed since the histories were last written. It lies beside the
// history file under a hidden name of its own.
inline constexpr char kJournalFileName[] = ".Mivona.journal";

// What a journal holds.
struct JournalState {
  std::optional<std::u16string> memo;  // nothing: the memo has nothing unsaved

  // The changes of the histories, removals among them, in order.
  std::vector<RecordedPhrase> phrases;
  bool operator==(const JournalState&) const = default;
};

// The file: a header line, then records, each with its length and a CRC-32
// of its contents, so that a record torn by a crash is found; the records
// before it stand. Texts are kept as UTF-16 code units, exactly.
JournalState ParseJournal(std::string_view bytes);
// The same, reading a journal of size bytes record by record through
// readAt (n bytes at an offset; false when they could not all be read), so
// that only records that make sense are ever held.
using ReadAt = std::function<bool(std::uint64_t at, std::size_t n, char* into)>;
JournalState ParseJournal(std::uint64_t size, const ReadAt& readAt);
// The records that make a journal hold state, header included.
std::string FormatJournal(const JournalState& state);

class RecoveryJournal {
 public:
  // Why a run has no journal.
  enum class Refusal {
    kHeldElsewhere,  // another copy of the program in the same folder holds it
    kCannotKeep,     // anything else: the name is taken by what is not ours, or no file can be made
  };

  // Takes the journal at path for this program, creating it when there is
  // none. Only a journal of our own is taken: a regular file that the
  // effective user owns, with one link and mode 0600. Anything else under
  // the name is left as it is, unread. Nothing when the journal cannot be
  // taken, and why in refusal: that copy keeps no journal. The lock goes
  // with the process, however it ends.
  static std::unique_ptr<RecoveryJournal> Open(const std::string& path = kJournalFileName,
                                               Refusal* refusal = nullptr);

  // What the journal held when it was opened: what the last run left.
  const JournalState& Left() const { return left_; }

  // Each of these returns true when the journal on the disk describes pad,
  // flushed, and false when a write failed (the next call writes it anew).

  // Makes the journal describe pad from now on: a whole new file, holding
  // the memo when it has unsaved text and the unwritten phrases.
  bool Describe(MemoPad& pad);
  // Appends what changed in pad since the last call, if anything: small
  // records, and now and then the whole state anew, once the changes
  // outgrow it four times.
  bool Sync(MemoPad& pad);
  // The run ended leaving nothing unsaved: the journal goes, if the name
  // is still its own.
  void Remove();

 private:
  RecoveryJournal(std::string path, Fd fd, JournalState left);
  bool Append(const std::string& records);
  bool Rewrite(const JournalState& state);

  std::string path_;
  Fd fd_;
  JournalState left_;
  // The journal's own view of what it holds, to write only the changes.
  std::optional<std::u16string> memo_;
  std::size_t phrasesHeld_ = 0;  // how many of pad.unwrittenPhrases are in
  std::size_t phraseBytes_ = 0;  // their records' bytes
  std::size_t historiesWritten_ = 0;
  std::size_t removalsUndone_ = 0;
  std::size_t size_ = 0;  // the file's bytes
  bool broken_ = false;   // a write failed part-way: the next sync rewrites it whole
};

}  // namespace mivona
