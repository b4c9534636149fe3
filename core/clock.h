#pragma once

#include <string>

namespace mivona {

// The current date and time, as the platform writes it.
class Clock {
 public:
  virtual ~Clock() = default;
  // The user locale's general date form: short date, a space, long time;
  // the date alone at exactly 00:00:00.
  virtual std::u16string GeneralDateText() = 0;
};

}  // namespace mivona
