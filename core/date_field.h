#pragma once

#include <string>

#include "core/clock.h"
#include "core/memo_pad.h"

namespace mivona {

// The date field's two behaviours, which live in the main window alone.

// Timer1: the date text follows the clock.
void TickClock(MemoPad& pad, Clock& clock);

// A control dropped on the memo: its text goes on a new line at the end.
void DropOnMemo(MemoPad& pad, const std::u16string& droppedText);

}  // namespace mivona
