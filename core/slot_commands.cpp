#include "core/slot_commands.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>

namespace mivona {

void RecordInHistory(PhraseSlot& slot) {
  // Same list, text and selection as inserting the text at the top, walking
  // the older entries with Select and dropping the new copy at the first
  // older entry equal to it.
  const std::u16string phrase = slot.Text();
  if (const auto found = slot.Find(phrase)) {
    slot.Select(*found);
    return;
  }
  const bool hadEntries = slot.EntryCount() > 0;
  slot.AddEntry(phrase, 0);
  if (hadEntries) slot.Select(0);
}

void TakeFieldText(PhraseSlot& slot, const std::u16string& text, std::optional<std::size_t> picked) {
  if (picked && *picked < slot.EntryCount() && slot.Selection() != picked && slot.Entry(*picked) == text)
    slot.Select(*picked);
  else if (text != slot.Text())
    slot.SetText(text);
}

void AddToHistory(PhraseSlot& slot, const std::u16string& phrase) {
  if (!slot.Find(phrase)) slot.AddEntry(phrase, 0);
}

std::optional<std::size_t> RemoveFromHistory(MemoPad& pad, Slot slot, std::size_t position) {
  PhraseSlot& list = pad.slot(slot);
  RecordedPhrase removal{slot, std::u16string(list.Entry(position)), position};
  list.RemoveEntry(position);
  pad.unwrittenPhrases.push_back(removal);
  pad.lastRemovals[slot] = UndoableRemoval{std::move(removal), list.EntryCount()};
  if (list.EntryCount() == 0) return std::nullopt;
  return std::min(position, list.EntryCount() - 1);
}

std::optional<std::size_t> EntryOfFieldText(const MemoPad& pad, Slot slot) {
  return pad.slot(slot).Find(pad.slot(slot).Text());
}

namespace {

// The slot's last removal among the unwritten changes, while it can be undone.
std::optional<std::vector<RecordedPhrase>::const_iterator> UndoableAt(const MemoPad& pad, Slot slot) {
  const auto& last = pad.lastRemovals[slot];
  if (!last) return std::nullopt;
  const auto& changes = pad.unwrittenPhrases;
  const auto found = std::find(changes.rbegin(), changes.rend(), last->removal);
  if (found == changes.rend()) return std::nullopt;
  const auto at = std::prev(found.base());
  // Recorded again since: the list holds the phrase once more.
  if (std::any_of(std::next(at), changes.end(), [&](const RecordedPhrase& later) {
        return !later.removedFrom && later.slot == slot && later.text == last->removal.text;
      }))
    return std::nullopt;
  return at;
}

}  // namespace

std::optional<std::size_t> UndoPosition(const MemoPad& pad, Slot slot) {
  if (!UndoableAt(pad, slot)) return std::nullopt;
  const UndoableRemoval& last = *pad.lastRemovals[slot];
  const std::size_t count = pad.slot(slot).EntryCount();
  // Phrases only ever go on top, so the entries it was between moved down
  // by as many as the list grew.
  const std::size_t grown = count >= last.entriesAfter ? count - last.entriesAfter : 0;
  return std::min(*last.removal.removedFrom + grown, count);
}

std::optional<std::size_t> UndoRemoval(MemoPad& pad, Slot slot) {
  const auto at = UndoableAt(pad, slot);
  if (!at) return std::nullopt;
  const std::size_t position = *UndoPosition(pad, slot);
  pad.slot(slot).AddEntry(pad.lastRemovals[slot]->removal.text, position);
  pad.unwrittenPhrases.erase(*at);
  pad.lastRemovals[slot].reset();
  ++pad.removalsUndone;
  return position;
}

void ApplyToHistory(PhraseSlot& slot, const RecordedPhrase& change) {
  if (!change.removedFrom) {
    AddToHistory(slot, change.text);
    return;
  }
  const std::size_t at = *change.removedFrom;
  if (at < slot.EntryCount() && slot.Entry(at) == change.text)
    slot.RemoveEntry(at);
  else if (const auto found = slot.Find(change.text))
    slot.RemoveEntry(*found);
}

void ClearPhraseSlots(MemoPad& pad, Dialogs& dialogs) {
  if (!Confirm(dialogs, u"選択欄に表示されているメッセージを消去しますか？")) return;
  try {
    for (Slot s : {kWho, kWho2, kNotes, kWhat, kWhich, kDoing}) pad.slot(s).SetText({});
  } catch (const std::exception&) {
    ReportFailure(dialogs, u"選択欄に表示されているメッセージを消去できませんでした。", kIconCritical,
                  kPlainTitle);
  }
}

void ToggleAllSwitches(MemoPad& pad) {
  if (pad.allChecked == 1) {
    pad.switches.fill(false);
    pad.checkCaption = kCheckAllOnCaption;
    pad.allChecked = 0;
  } else if (pad.allChecked == 0) {
    pad.switches.fill(true);
    pad.checkCaption = kCheckAllOffCaption;
    pad.allChecked = 1;
  }
}

}  // namespace mivona
