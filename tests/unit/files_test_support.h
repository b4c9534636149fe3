#pragma once

// What the files layer's tests of saves and locks share.
#include <filesystem>
#include <string>
#include <vector>

#include "core/memo_pad.h"
#include "files/history_file.h"

namespace mivona::testing {

inline std::u16string U16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

inline std::size_t FilesIn(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// A pad whose seven lists hold entries phrases each, tagged.
inline MemoPad PadWithHistory(std::size_t entries, const std::u16string& tag) {
  MemoPad pad;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    std::vector<std::u16string> list;
    for (std::size_t i = 0; i < entries; ++i) list.push_back(tag + u"の言葉" + U16(std::to_string(i)));
    pad.slots[s].AppendEntries(std::move(list));
  }
  return pad;
}

// The histories saved by a run that never read the file.
inline bool SaveHistoriesTo(MemoPad& pad, const std::string& path) {
  HistoryFile history{path};
  return SavePhraseHistory(pad, history);
}

}  // namespace mivona::testing
