#pragma once

#include <string>

#include "core/printer.h"

namespace mivona {

// The system's default printer, the memo printed as one job titled "Mivona"
// on the printer's default paper and margins, checking every answer, so
// that a queue that refuses the job is a failure the user sees. On Linux
// the memo is drawn into a PDF document that goes to CUPS while it is drawn
// (system_printer_cups.cpp); on Windows it is drawn for the printer's
// driver through the spooler (system_printer_windows.cpp).
class SystemPrinter : public Printer {
 public:
  bool PrintDocument(const std::u16string& text) override;
};

}  // namespace mivona
