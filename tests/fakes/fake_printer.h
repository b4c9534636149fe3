#pragma once

#include <string>
#include <vector>

#include "core/printer.h"

namespace mivona::testing {

// A printer that keeps what it is given, or fails when told to.
class FakePrinter : public Printer {
 public:
  bool works = true;
  std::vector<std::u16string> printed;
  bool PrintDocument(const std::u16string& text) override {
    if (works) printed.push_back(text);
    return works;
  }
};

}  // namespace mivona::testing
