#include "core/slot_commands.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

namespace mivona {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character that starts at text[at], and its code units.
std::pair<char32_t, std::size_t> CharacterAt(std::u16string_view text, std::size_t at) {
  if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
    return {0x10000 + ((text[at] - 0xD800u) << 10) + (text[at + 1] - 0xDC00u), 2};
  return {text[at], 1};
}

// Whether the history file keeps entry as keptPhrase, a phrase as it keeps it.
bool KeptAs(std::u16string_view entry, std::u16string_view keptPhrase, KeptCharacter kept) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < entry.size(); ++j) {
    if (j == keptPhrase.size()) return false;
    // A character the file gives back it keeps as itself.
    if (entry[i] == keptPhrase[j] && !IsHighSurrogate(entry[i])) {
      ++i;
      continue;
    }
    const auto [character, units] = CharacterAt(entry, i);
    if (kept(character) != keptPhrase[j]) return false;
    i += units;
  }
  return j == keptPhrase.size();
}

}  // namespace

std::u16string KeptPhrase(std::u16string_view phrase, KeptCharacter kept) {
  if (!kept) return std::u16string(phrase);
  std::u16string result;
  result.reserve(phrase.size());
  for (std::size_t i = 0; i < phrase.size();) {
    const auto [character, units] = CharacterAt(phrase, i);
    result += kept(character);
    i += units;
  }
  return result;
}

std::u16string CharactersLost(std::u16string_view phrase, KeptCharacter kept) {
  std::u16string lost;
  if (!kept) return lost;
  for (std::size_t i = 0; i < phrase.size();) {
    const auto [character, units] = CharacterAt(phrase, i);
    const std::u16string_view shown = phrase.substr(i, units);
    if (character != u'?' && kept(character) == u'?' && lost.find(shown) == std::u16string::npos)
      lost += shown;
    i += units;
  }
  return lost;
}

std::optional<std::size_t> FindKept(const PhraseSlot& slot, std::u16string_view phrase, KeptCharacter kept) {
  if (!kept) return slot.Find(phrase);
  const std::u16string keptPhrase = KeptPhrase(phrase, kept);
  for (std::size_t i = 0; i < slot.EntryCount(); ++i) {
    // The file keeps a character as one unit, and a character is one or two.
    const std::u16string_view entry = slot.Entry(i);
    if (entry.size() < keptPhrase.size() || entry.size() > 2 * keptPhrase.size()) continue;
    if (KeptAs(entry, keptPhrase, kept)) return i;
  }
  return std::nullopt;
}

bool RecordInHistory(PhraseSlot& slot, KeptCharacter kept) {
  // Same list, text and selection as inserting the text at the top, walking
  // the older entries with Select and dropping the new copy at the first
  // older entry equal to it; equal as the history file keeps them, so that a
  // phrase the file cannot hold whole is not recorded again at every start.
  const std::u16string phrase = slot.Text();
  if (const auto found = FindKept(slot, phrase, kept)) {
    slot.Select(*found);
    slot.SetText(phrase);
    return false;
  }
  const bool hadEntries = slot.EntryCount() > 0;
  slot.AddEntry(phrase, 0);
  if (hadEntries) slot.Select(0);
  return true;
}

void TakeFieldText(PhraseSlot& slot, const std::u16string& text, std::optional<std::size_t> picked) {
  if (picked && *picked < slot.EntryCount() && slot.Selection() != picked && slot.Entry(*picked) == text)
    slot.Select(*picked);
  else if (text != slot.Text())
    slot.SetText(text);
}

void AddToHistory(PhraseSlot& slot, const std::u16string& phrase, KeptCharacter kept) {
  if (!FindKept(slot, phrase, kept)) slot.AddEntry(phrase, 0);
}

std::optional<std::size_t> RemoveFromHistory(MemoPad& pad, Slot slot, std::size_t position) {
  PhraseSlot& list = pad.slot(slot);
  RecordedPhrase removal{slot, std::u16string(list.Entry(position)), position};
  list.RemoveEntry(position);
  pad.unwrittenPhrases.Add(removal);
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
  const auto& changes = pad.unwrittenPhrases.List();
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
  pad.unwrittenPhrases.Erase(*at);
  pad.lastRemovals[slot].reset();
  return position;
}

void ApplyToHistory(PhraseSlot& slot, const RecordedPhrase& change, KeptCharacter kept) {
  if (!change.removedFrom) {
    AddToHistory(slot, change.text, kept);
    return;
  }
  const std::size_t at = *change.removedFrom;
  if (at < slot.EntryCount() && KeptPhrase(slot.Entry(at), kept) == KeptPhrase(change.text, kept))
    slot.RemoveEntry(at);
  else if (const auto found = FindKept(slot, change.text, kept))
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
