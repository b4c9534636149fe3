#pragma once

#include <string>

#include "dialogs.h"
#include "memo_pad.h"

namespace mivona {

// The default printer.
class Printer {
 public:
  virtual ~Printer() = default;
  // Prints text as one document; false when nothing could be printed.
  virtual bool PrintDocument(const std::u16string& text) = 0;
};

// btnPrint and meiPrint: after asking, prints the memo and one line end.
void PrintMemo(MemoPad& pad, Dialogs& dialogs, Printer& printer);

// btnClear: after asking, empties the memo.
void ClearMemo(MemoPad& pad, Dialogs& dialogs);

}  // namespace mivona
