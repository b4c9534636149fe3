#pragma once

#include <cstddef>
#include <filesystem>

namespace mivona::bench {

// What MakeOffice wrote.
struct Office {
  std::size_t files = 0;
  std::size_t messages = 0;
  std::size_t bytes = 0;  // of code page 932
};

// An office's folder after ten years: a folder a year, one a month in it,
// and in those 2,500 memo files of 30 framed messages each, about 30 MB of
// code page 932. Names, companies and numbers come in the forms people type:
// kanji, hiragana, half-width katakana, full-width letters and digits, phone
// numbers with hyphens, brackets or none.
Office MakeOffice(const std::filesystem::path& folder, unsigned seed);

}  // namespace mivona::bench
