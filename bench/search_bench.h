#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mivona::bench {

// One figure of the memo search against its baseline: measured / baseline
// must stay at or under target. A target of 0 is a figure to report only.
struct SearchFigure {
  std::string name;
  double measured;
  double baseline;
  double target;
  std::string unit;
};

// The memo search over a generated office (made in office when it is not
// there): the first search, every keystroke against ripgrep on the same
// files for the same words, the memory the searched text takes; and, where
// mount shows the same folder through a file server, the same there.
std::vector<SearchFigure> MeasureSearch(const std::filesystem::path& office,
                                        const std::filesystem::path& mount);

}  // namespace mivona::bench
