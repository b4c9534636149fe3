#pragma once

#include "core/printer.h"

namespace mivona {

// The system's default printer through Qt PrintSupport (CUPS on Linux).
class QtPrinter : public Printer {
 public:
  bool PrintDocument(const std::u16string& text) override;
};

}  // namespace mivona
