#pragma once

#include <string>

#include "core/printer.h"

namespace mivona {

// The system's default printer through CUPS: the memo is drawn into a PDF
// document on the printer's default paper and margins, which goes to the
// scheduler as one job titled "Mivona" while it is drawn, checking every
// answer, so that a queue that refuses the job is a failure the user sees.
class CupsPrinter : public Printer {
 public:
  bool PrintDocument(const std::u16string& text) override;
};

}  // namespace mivona
