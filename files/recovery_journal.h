#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memo_pad.h"
#include "files/file_handle.h"
#include "files/save_lock.h"

namespace mivona {

// The recovery journal keeps what is on disk nowhere else, so that a crash,
// a kill, a power cut or a closed window loses none of it: the memo's text
// while it holds changes that no file has, and the phrases recorded and the
// entries removed since the histories were last written. It lies beside the
// history file under a hidden name of its own.
inline constexpr char kJournalFileName[] = ".Mivona.journal";

// Each copy of the program running in a folder keeps a journal of its own:
// the first under the name above, further ones beside it as ".2", ".3" and
// so on, up to this many in all.
inline constexpr int kMostJournals = 99;
// The name of the journal numbered number (1 is the first) beside first.
std::string JournalName(const std::string& first, int number);
// The numbers of the journals that are there beside first, in order.
std::vector<int> JournalsBeside(const std::string& first);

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
    kHeldElsewhere,  // another running copy of the program holds it, or (taking) is not what was asked for
    kCannotKeep,     // anything else: the name is taken by what is not ours, or no file can be made
  };
  enum class Taking {
    kAny,           // the journal there, or a new one where there is none
    kExistingOnly,  // a journal left there
    kNewOnly,       // a new journal, where there is none
  };

  // Takes the journal at path for this program. Only a journal of our own
  // is taken: a regular file that the effective user owns, with one link
  // and mode 0600. Anything else under the name is left as it is, unread.
  // Nothing when the journal cannot be taken, and why in refusal: that copy
  // keeps no journal.
  //
  // A running copy holds its journal with a lock file beside it (SaveLock's,
  // renewed by KeepHold), which every machine sharing the folder through a
  // file server sees, and on its own machine with flock too. Its lock file
  // is stale, and the journal free, once its process is gone or it went
  // unrenewed for SaveLock::kStaleAfter (a crash, a kill, a machine off).
  static std::unique_ptr<RecoveryJournal> Open(const std::string& path = kJournalFileName,
                                               Refusal* refusal = nullptr,
                                               LockSurroundings& surroundings = LockSurroundings::Real(),
                                               Taking taking = Taking::kAny);
  ~RecoveryJournal();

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
  // The run ended leaving nothing unsaved, or another run's journal was
  // taken over: the journal goes, if the name is still its own, and its
  // lock file with it.
  void Remove();
  // Called now and then while the run goes on: renews the hold on the
  // journal. False when it was lost (the program was stopped for longer
  // than a lock stays fresh, and another copy took the journal over).
  bool KeepHold();

 private:
  RecoveryJournal(std::string path, Fd fd, JournalState left, std::unique_ptr<SaveLock> hold);
  bool Append(const std::string& records);
  bool Rewrite(const JournalState& state);

  std::string path_;
  Fd fd_;
  JournalState left_;
  std::unique_ptr<SaveLock> hold_;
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
