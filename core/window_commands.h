#pragma once

#include <string>

#include "environment.h"
#include "memo_pad.h"

namespace mivona {

// Timer1: the date text follows the clock.
void TickClock(MemoPad& pad, Clock& clock);

// A control dropped on the memo: its text goes on a new line at the end.
void DropOnMemo(MemoPad& pad, const std::u16string& droppedText);

// btnFileEnable: locks or unlocks saving the memo.
void ToggleWriteLock(MemoPad& pad);

}  // namespace mivona
