// The recovery journal reader: any bytes read without a crash, and what
// they held, written again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/journal_format.h"

using namespace mivona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const JournalState state = ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
  if (ParseJournal(FormatJournal(state)) != state) std::abort();
  return 0;
}
