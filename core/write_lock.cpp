#include "core/write_lock.h"

namespace mivona {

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
