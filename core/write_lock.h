#pragma once

#include "core/memo_pad.h"

namespace mivona {

// Saving the memo is locked (writeLock 1) until the user unlocks it.
inline bool SavingUnlocked(const MemoPad& pad) { return pad.writeLock == 0; }

// btnFileEnable: locks or unlocks saving the memo.
void ToggleWriteLock(MemoPad& pad);

}  // namespace mivona
