#include "core/date_field.h"

namespace mivona {

void TickClock(MemoPad& pad, Clock& clock) { pad.dateText = clock.GeneralDateText(); }

void DropOnMemo(MemoPad& pad, const std::u16string& droppedText) {
  if (!pad.memo.Empty()) pad.memo.Append(kLineEnd);
  pad.memo.Append(droppedText);
}

}  // namespace mivona
