// The history file reader: any bytes load without a crash, and lists that
// the program wrote read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/history_format.h"

using namespace mivona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const PhraseLists lists = ParsePhraseHistory(bytes);

  // Entries holding U+FFFD came from bytes that are not code page 932; they
  // are written as "?", so they cannot come back the same.
  for (const auto& list : lists)
    for (const auto& entry : list)
      if (entry.find(u'\uFFFD') != std::u16string::npos) return 0;

  MemoPad pad;
  for (std::size_t s = 0; s < kSlotCount; ++s) pad.slots[s].AppendEntries(lists[s]);
  if (ParsePhraseHistory(FormatPhraseHistory(pad)) != lists) std::abort();
  return 0;
}
