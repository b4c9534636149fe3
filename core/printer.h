#pragma once

#include <string>

namespace mivona {

// The default printer.
class Printer {
 public:
  virtual ~Printer() = default;
  // Prints text as one document; false when nothing could be printed.
  virtual bool PrintDocument(const std::u16string& text) = 0;
};

}  // namespace mivona
