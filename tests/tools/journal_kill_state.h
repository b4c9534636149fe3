#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/memo_pad.h"

namespace mivona::testing {

// A short, exact enough name for what the recovery journal holds: the memo
// (or "none") and the phrases, each as a length and an FNV-1a hash.
inline std::string StateToken(const std::optional<std::u16string>& memo,
                              const std::vector<RecordedPhrase>& phrases) {
  auto hash = [](std::uint64_t h, std::u16string_view text) {
    for (char16_t c : text) {
      h = (h ^ (c & 0xFF)) * 0x100000001B3ull;
      h = (h ^ (c >> 8)) * 0x100000001B3ull;
    }
    return h;
  };
  std::ostringstream out;
  if (memo)
    out << memo->size() << ':' << std::hex << hash(0xCBF29CE484222325ull, *memo) << std::dec;
  else
    out << "none";
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const RecordedPhrase& phrase : phrases)
    h = hash(hash(h, std::u16string(1, char16_t(phrase.slot))), phrase.text);
  out << '|' << phrases.size() << ':' << std::hex << h;
  return out.str();
}

// The memo as the journal holds it: only text that no file has.
inline std::optional<std::u16string> UnsavedMemo(const std::u16string& memo, bool unsaved) {
  if (!unsaved || memo.empty()) return std::nullopt;
  return memo;
}

}  // namespace mivona::testing
