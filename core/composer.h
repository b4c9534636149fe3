#pragma once

#include "core/dialogs.h"
#include "core/memo_pad.h"

namespace mivona {

inline constexpr char16_t kSeparatorLine[] = u"--------------------";

// btnInput: after asking, appends a framed telephone message built from the
// date, the slots and the include switches to the memo, and records each
// phrase used in its slot's history.
void AddMessage(MemoPad& pad, Dialogs& dialogs);

}  // namespace mivona
