#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/memo_pad.h"
#include "files/file_handle.h"
#include "files/journal_format.h"

namespace mivona {

// The recovery journal keeps what is on disk nowhere else, so that a crash,
// a kill, a power cut or a closed window loses none of it: the memo's text
// while it holds changes that no file has, and the phrases recorded and the
// entries removed since the histories were last written.
//
// Unsaved work is the desk's, not the shared folder's: the journals lie in
// the user's own state folder (UserStateFolder), never in the memo folder
// that other users and other machines may share. Each running copy keeps one
// for its memo folder (the folder it runs in), under a name made from that
// folder's whole path, which the journal holds too: copies in other folders
// never see it.

// Where the journals of one memo folder are.
struct JournalPlace {
  std::string memoFolder;  // its whole path, as the journals hold it
  std::string first;       // the first journal; further ones as JournalName names them
};
// The place of memoFolder's journals in stateFolder, which is made the
// user's own first. Nothing where it cannot be made so, or where the memo
// folder's whole path cannot be told.
std::optional<JournalPlace> PlaceJournals(const std::string& stateFolder,
                                          const std::string& memoFolder = ".");

// The earlier version kept its journals in the memo folder itself, under
// this hidden name and the further ones beside it, each held by a lock file
// (LockFile's). MoveEarlierJournals takes them out of it.
inline constexpr char kEarlierJournalName[] = ".Mivona.journal";

// The journals of one folder: the first, then further ones beside it as
// ".2", ".3" and so on, up to this many in all.
inline constexpr int kMostJournals = 99;
// The name of the journal numbered number (1 is the first) beside first.
std::string JournalName(const std::string& first, int number);
// The numbers of the journals that are there beside first, in order.
std::vector<int> JournalsBeside(const std::string& first);

class RecoveryJournal {
 public:
  // Why a run has no journal.
  enum class Refusal {
    kHeldByAnotherCopy,  // another running copy of the program holds it
    kNoneThere,          // Taking::kExistingOnly, and no journal is there
    kAlreadyThere,       // Taking::kNewOnly, and a journal is there
    kCannotKeep,         // anything else: the name is taken by what is not ours, or no file can be made
  };
  enum class Taking {
    kAny,           // the journal there, or a new one where there is none
    kExistingOnly,  // a journal left there
    kNewOnly,       // a new journal, where there is none
  };

  // Takes the journal at path for this program, for the memo folder folder,
  // which it writes in the journal whenever it writes it anew. Only a
  // journal of our own is taken: a regular file that the effective user
  // owns, with one link and mode 0600. Anything else under the name is left
  // as it is, unread. Nothing when the journal cannot be taken, and why in
  // refusal: that copy keeps no journal.
  //
  // A running copy holds its journal with the system's own lock on it
  // (flock, LockFileEx) for as long as it runs: the lock goes with the
  // process however it ends, and no clock or renewal takes part.
  static std::unique_ptr<RecoveryJournal> Open(const std::string& path, const std::string& folder = {},
                                               Refusal* refusal = nullptr, Taking taking = Taking::kAny);
  // A new journal for place's memo folder, under the first of its names
  // that is free; nothing where none can be made.
  static std::unique_ptr<RecoveryJournal> OpenNew(const JournalPlace& place);
  ~RecoveryJournal();

  // What the journal held when it was opened: what the run that kept it left.
  const JournalState& HeldWhenOpened() const { return heldWhenOpened_; }

  // Each of these returns true when the journal on the disk describes pad,
  // flushed, and false when a write failed (the next call writes it anew).

  // Makes the journal describe pad from now on: a whole new file, holding
  // the memo when it has unsaved text and the unwritten phrases.
  bool WriteAnew(MemoPad& pad);
  // Appends what changed in pad since the last call, if anything: small
  // records, and now and then the whole state anew, once the changes
  // outgrow it four times.
  bool Sync(MemoPad& pad);
  // Makes a journal that no run describes hold state whole: another
  // journal's, moved here.
  bool Hold(const JournalState& state);
  // The run ended leaving nothing unsaved, or another run's journal was
  // taken over: the journal goes, if the name is still its own.
  void Remove();

 private:
  RecoveryJournal(std::string path, std::string folder, FileHandle file, JournalState held);
  bool Append(const std::string& records);
  bool Rewrite(JournalState state);

  std::string path_;
  std::string folder_;
  FileHandle file_;
  JournalState heldWhenOpened_;
  // The journal's own view of what it holds, to write only the changes.
  std::optional<std::u16string> memo_;
  MemoText::Mark memoMark_;         // the pad's memo as last taken
  std::size_t phrasesHeld_ = 0;     // how many of pad.unwrittenPhrases are in
  std::size_t phraseRewrites_ = 0;  // their Rewrites() as last taken
  std::size_t phraseBytes_ = 0;     // their records' bytes
  std::size_t size_ = 0;            // the file's bytes
  bool broken_ = false;             // a write failed part-way: the next sync rewrites it whole
};

// Moves the journals that the earlier version left in place's memo folder
// into the state folder, as journals of that folder that no running copy
// holds, for the start to offer with the rest. Each is taken by the rules it
// was kept by: only a journal of the user's own (see RecoveryJournal::Open)
// that no running copy of either version holds (its lock file gone or
// stale, LockFile's rules). It then goes from the memo folder, with its lock
// file; one that cannot be moved stays as it is.
void MoveEarlierJournals(const JournalPlace& place);

}  // namespace mivona
