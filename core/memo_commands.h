#pragma once

#include "core/dialogs.h"
#include "core/memo_pad.h"
#include "core/printer.h"

namespace mivona {

// btnPrint and meiPrint: after asking, prints the memo and one line end.
void PrintMemo(MemoPad& pad, Dialogs& dialogs, Printer& printer);

// btnClear: after asking, empties the memo.
void ClearMemo(MemoPad& pad, Dialogs& dialogs);

}  // namespace mivona
