#pragma once

#include <cstddef>
#include <string>

#include "files/history_file.h"

namespace mivona::bench {

// Histories of realistic phrases: entriesPerSlot distinct entries per slot.
PhraseLists MakeHistories(std::size_t entriesPerSlot, unsigned seed);

// A memo of framed telephone messages of at least `bytes` bytes in code page 932.
std::u16string MakeMemo(std::size_t bytes, unsigned seed);

}  // namespace mivona::bench
