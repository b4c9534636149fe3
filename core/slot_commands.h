#pragma once

#include "core/dialogs.h"
#include "core/memo_pad.h"

namespace mivona {

// Puts the slot's text at the top of its history unless the history already
// holds it; leaves the text as it was. One scan of the list.
void RecordInHistory(PhraseSlot& slot);

// What recording phrase does to the slot's list, leaving its text and
// selection alone: the phrase goes on top unless the list already holds it.
void AddToHistory(PhraseSlot& slot, const std::u16string& phrase);

// btnNew: empties the six slot fields other than the contact, after asking.
void ClearPhraseSlots(MemoPad& pad, Dialogs& dialogs);

// btnCheck: turns all include switches off or on, by what it did last.
void ToggleAllSwitches(MemoPad& pad);

}  // namespace mivona
