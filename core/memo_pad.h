#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// The memo text. Line ends are CR LF. A reader that keeps up with it (the
// view, the recovery journal) takes a mark of where it stood and later asks
// what changed since, so that an append is taken as one and not as a new
// text. It also knows whether it holds changes that are in no file yet.
class MemoText {
 public:
  struct Mark {
    std::size_t replacements = 0;
    std::size_t size = 0;
  };
  struct Change {
    enum Kind { kNone, kAppended, kReplaced } kind = kNone;
    std::size_t from = 0;  // kAppended: the appended text starts here
  };

  const std::u16string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  void Set(std::u16string text);
  void Append(std::u16string_view text);
  Mark Now() const { return {replacements_, text_.size()}; }
  // Nothing, text appended after what mark saw, or anything else.
  Change ChangeSince(const Mark& mark) const;

  // Changed since it was last read from or written to a file.
  bool Unsaved() const { return unsaved_; }
  // The text is now what a file holds (it was just opened or saved).
  void MarkSaved() { unsaved_ = false; }

 private:
  std::u16string text_;
  std::size_t replacements_ = 0;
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

// The phrases recorded and the entries removed since the histories were
// last written, in order: what the history file does not hold yet. A reader
// that keeps up with them (the recovery journal) notes how often they were
// changed otherwise than by an addition, and how many it has taken: while
// that count stays, only additions came after them.
class UnwrittenPhrases {
 public:
  const std::vector<RecordedPhrase>& List() const { return list_; }
  void Add(RecordedPhrase change) { list_.push_back(std::move(change)); }
  // An undone removal is taken out, as if it had never been made.
  void Erase(std::vector<RecordedPhrase>::const_iterator at) {
    list_.erase(at);
    ++rewrites_;
  }
  // The histories were written: the file holds them all.
  void Clear() {
    list_.clear();
    ++rewrites_;
  }
  std::size_t Rewrites() const { return rewrites_; }

 private:
  std::vector<RecordedPhrase> list_;
  std::size_t rewrites_ = 0;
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

  UnwrittenPhrases unwrittenPhrases;
  void HistoriesWritten() {
    unwrittenPhrases.Clear();
    lastRemovals.fill(std::nullopt);
  }
  // Per slot, the removal an undo can still take back; once the history
  // file is written without the entry, none.
  std::array<std::optional<UndoableRemoval>, kSlotCount> lastRemovals;

  const std::u16string& FilePathText() const { return filePathText_; }
  // Setting the path text is its Change: memoPath follows it.
  void SetFilePathText(std::u16string text);

  PhraseSlot& slot(Slot s) { return slots[s]; }
  const PhraseSlot& slot(Slot s) const { return slots[s]; }

 private:
  std::u16string filePathText_;  // txtFileName
};

}  // namespace mivona
