#pragma once

#include <string>

#include "core/clock.h"

namespace mivona::testing {

// A clock that always reads the same time, or whatever a test sets.
class FixedClock : public Clock {
 public:
  std::u16string text = u"2026/12/13 9:05:07";
  std::u16string GeneralDateText() override { return text; }
};

}  // namespace mivona::testing
