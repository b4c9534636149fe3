#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/phrase_slot.h"

namespace mivona {

inline constexpr char16_t kLineEnd[] = u"\r\n";

// The seven phrase slots, in the order of the history file's sections and of
// the composer's steps.
enum Slot : std::size_t {
  kWho = 0,    // cmbWho: the caller
  kWho2 = 1,   // cmbWho2: the recipient
  kNotes = 2,  // cmbNotes: the subject
  kWhat = 3,   // cmbWhat: what happened
  kWhich = 4,  // cmbWhich: the other party
  kDoing = 5,  // cmbDoing: request or promise
  kTel = 6,    // cmbTel: the contact
};
inline constexpr std::size_t kSlotCount = 7;
// chkSelect(0) includes the date; chkSelect(i + 1) includes slot i.
inline constexpr std::size_t kSwitchCount = 8;
inline constexpr std::size_t kDateSwitch = 0;
constexpr std::size_t SwitchOf(Slot slot) { return slot + 1; }

inline constexpr char16_t kCheckAllOffCaption[] = u"チェック全解除";
inline constexpr char16_t kCheckAllOnCaption[] = u"チェック全選択";
inline constexpr char16_t kUnlockCaption[] = u"書き込み許可";
inline constexpr char16_t kLockCaption[] = u"書き込み禁止";

// The memo text. Line ends are CR LF. Besides the text it remembers how it
// changed since each of its two observers last took the change: the view,
// so it can append what was appended instead of reloading the whole memo,
// and the recovery journal, likewise. It also knows whether it holds
// changes that are in no file yet.
class MemoText {
 public:
  struct Change {
    enum Kind { kNone, kAppended, kReplaced } kind = kNone;
    std::size_t from = 0;  // kAppended: the appended text starts here
  };

  const std::u16string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  void Set(std::u16string text);
  void Append(std::u16string_view text);
  // Takes text the view already shows (the user's typing): the view has no
  // change to take.
  void SetFromView(std::u16string text);
  Change TakeChange() { return Take(viewChange_); }
  Change TakeJournalChange() { return Take(journalChange_); }

  // Changed since it was last read from or written to a file.
  bool Unsaved() const { return unsaved_; }
  // The text is now what a file holds (it was just opened or saved).
  void MarkSaved() { unsaved_ = false; }

 private:
  static Change Take(Change& change) { return std::exchange(change, Change{}); }
  void Appending();
  void Replaced();

  std::u16string text_;
  Change viewChange_;
  Change journalChange_;
  bool unsaved_ = false;
};

// What the history file gives back for a character of a phrase: the
// character itself, another that the file holds in its place, or "?" where
// it holds none. A character it gives back it keeps as itself. The files
// layer gives it (files/history_file.cpp); none keeps every character.
using KeptCharacter = char16_t (*)(char32_t character);

// A change of a slot's history: a phrase that AddMessage recorded, or an
// entry the user removed, with the position it had.
struct RecordedPhrase {
  RecordedPhrase(Slot slot, std::u16string text, std::optional<std::size_t> removedFrom = std::nullopt)
      : slot(slot), text(std::move(text)), removedFrom(removedFrom) {}
  Slot slot;
  std::u16string text;
  std::optional<std::size_t> removedFrom;  // set for a removal
  bool operator==(const RecordedPhrase&) const = default;
};

// The user's last removal from a slot's history, which an undo puts back.
struct UndoableRemoval {
  RecordedPhrase removal;
  // The list's length right after the removal: each phrase put on top since
  // moves the place it goes back to one down.
  std::size_t entriesAfter = 0;
};

// What tells whether a file changed since it was last read or written: which
// file it is, its size and its modification time, and where that time is in
// whole seconds a hash of its content (files/file_stamp.h). A file that is
// not there has the stamp of no file.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t contentHash = 0;
  bool operator==(const FileStamp&) const = default;
};

// The main window's state as data.
struct MemoPad {
  MemoText memo;            // txtTextHyouji
  std::u16string dateText;  // txtDate
  std::array<PhraseSlot, kSlotCount> slots;
  std::array<bool, kSwitchCount> switches{true, true, true, true, true, true, true, true};

  // The form-level variables. The four numeric ones only ever hold whole
  // numbers and are compared exactly.
  float hlp = 0;
  std::u16string memoPath;
  std::u16string candidatePath;
  float lastAnswer = 0;
  float writeLock = 1;
  float allChecked = 1;

  // Control states that the operations change.
  std::u16string checkCaption = kCheckAllOffCaption;  // btnCheck
  std::u16string fileEnableCaption = kUnlockCaption;  // btnFileEnable
  bool saveEnabled = false;                           // btnSave

  // What the history file keeps of each character: the lists hold a phrase
  // once by what the file keeps of it.
  KeptCharacter historyKeeps = nullptr;

  // Set when the history file exists but could not be read at start, so that
  // the exit does not write empty lists over it.
  bool keepHistoryFile = false;

  // The history file as this run last read or wrote it; none when this run
  // never read it. Another copy of the program may write the file in the
  // meantime: the save merges then.
  std::optional<FileStamp> historyFileStamp;
  // Each memo file as this run last opened or saved it, by its path, so
  // that a save asks before it writes over someone else's change.
  std::map<std::u16string, FileStamp> memoFileStamps;

  // The phrases recorded and the entries removed since the histories were
  // last written, in order: what the history file does not hold yet.
  std::vector<RecordedPhrase> unwrittenPhrases;
  // How many times the histories were written; tells the recovery journal
  // that the phrases before now are safe.
  std::size_t historiesWritten = 0;
  void HistoriesWritten() {
    unwrittenPhrases.clear();
    lastRemovals.fill(std::nullopt);
    ++historiesWritten;
  }
  // Per slot, the removal an undo can still take back; once the history
  // file is written without the entry, none.
  std::array<std::optional<UndoableRemoval>, kSlotCount> lastRemovals;
  // How many removals were undone: each takes its removal out of
  // unwrittenPhrases, so the journal is written anew.
  std::size_t removalsUndone = 0;

  const std::u16string& FilePathText() const { return filePathText_; }
  // Setting the path text is its Change: memoPath follows it.
  void SetFilePathText(std::u16string text);

  PhraseSlot& slot(Slot s) { return slots[s]; }
  const PhraseSlot& slot(Slot s) const { return slots[s]; }

 private:
  std::u16string filePathText_;  // txtFileName
};

}  // namespace mivona
