#pragma once

#include "core/dialogs.h"
#include "core/memo_pad.h"

namespace mivona {

// Puts the slot's text at the top of its history unless the history already
// holds it; leaves the text as it was. One scan of the list.
void RecordInHistory(PhraseSlot& slot);

// btnNew: empties the six slot fields other than the contact, after asking.
void ClearPhraseSlots(MemoPad& pad, Dialogs& dialogs);

// btnCheck: turns all include switches off or on, by what it did last.
void ToggleAllSwitches(MemoPad& pad);

}  // namespace mivona
