#include "window_commands.h"

namespace mivona {

void TickClock(MemoPad& pad, Clock& clock) { pad.dateText = clock.GeneralDateText(); }

void DropOnMemo(MemoPad& pad, const std::u16string& droppedText) {
  if (!pad.memo.Empty()) pad.memo.Append(kLineEnd);
  pad.memo.Append(droppedText);
}

void ToggleWriteLock(MemoPad& pad) {
  if (pad.writeLock == 1) {
    pad.saveEnabled = true;
    pad.fileEnableCaption = kLockCaption;
    pad.writeLock = 0;
  } else {
    pad.saveEnabled = false;
    pad.fileEnableCaption = kUnlockCaption;
    pad.writeLock = 1;
  }
}

}  // namespace mivona
