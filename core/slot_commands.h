#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogs.h"
#include "core/memo_pad.h"

namespace mivona {

// A phrase as the history file keeps it.
std::u16string KeptPhrase(std::u16string_view phrase, KeptCharacter kept);
// The characters of phrase that the history file keeps as "?", each once,
// in their order.
std::u16string CharactersLost(std::u16string_view phrase, KeptCharacter kept);
// The first entry of the slot's list that the history file keeps as it
// keeps phrase.
std::optional<std::size_t> FindKept(const PhraseSlot& slot, std::u16string_view phrase, KeptCharacter kept);

// Puts the slot's text at the top of its history unless the history already
// holds it, as the history file keeps it; leaves the text as it was. One
// scan of the list. True when the text went on top.
bool RecordInHistory(PhraseSlot& slot, KeptCharacter kept);

// What recording phrase does to the slot's list, leaving its text and
// selection alone: the phrase goes on top unless the list already holds it.
void AddToHistory(PhraseSlot& slot, const std::u16string& phrase, KeptCharacter kept);

// Shift+Delete on an entry of an open list, or the field's menu: takes the
// entry out of the slot's history and keeps the removal for the journal and
// for an undo; the field's text stays. Returns the entry to highlight now:
// the one that followed, or the one before when it was the last; nothing
// when the list is empty.
std::optional<std::size_t> RemoveFromHistory(MemoPad& pad, Slot slot, std::size_t position);

// The entry the field's menu offers to remove: the first equal to its text.
std::optional<std::size_t> EntryOfFieldText(const MemoPad& pad, Slot slot);

// Where undoing the slot's last removal puts the entry back: its old place
// among the entries it was between. Nothing when there is nothing to undo:
// no removal, already undone, the histories written since, or a message
// that recorded the phrase again.
std::optional<std::size_t> UndoPosition(const MemoPad& pad, Slot slot);
// Puts the entry of the slot's last removal back there, and the removal
// goes as if it had never been. Returns the position, or nothing.
std::optional<std::size_t> UndoRemoval(MemoPad& pad, Slot slot);

// A change recorded earlier, made again on a list read from the history
// file: a phrase as AddToHistory records it; a removal takes out the entry
// at its position when that still holds the text, otherwise the first
// entry that does, if any (as the history file keeps them).
void ApplyToHistory(PhraseSlot& slot, const RecordedPhrase& change, KeptCharacter kept);

// The field's text as the window finds it after the user typed or picked:
// an entry picked from the list (picked is its row, shown in the field, and
// not already the selection) is the slot's select operation; any other
// text only sets the slot's text.
void TakeFieldText(PhraseSlot& slot, const std::u16string& text, std::optional<std::size_t> picked);

// btnNew: empties the six slot fields other than the contact, after asking.
void ClearPhraseSlots(MemoPad& pad, Dialogs& dialogs);

// btnCheck: turns all include switches off or on, by what it did last.
void ToggleAllSwitches(MemoPad& pad);

}  // namespace mivona
