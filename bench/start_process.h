#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mivona::bench {

struct Started {
  double ms = 0;      // from the start of the process to its window mapped
  double peakKb = 0;  // peak resident size up to half a second after the window was mapped
  double rssKb = 0;   // resident size then
  int width = 0;      // the window's size, frame not counted
  int height = 0;
  double idleCpu = 0;  // share of one core used while idle, when measured
};

// Starts program in folder and waits for a window at least minWidth wide to be
// mapped; with idleSeconds, then measures its CPU use over that time. Ends it.
Started StartAndWait(const std::string& program, const std::filesystem::path& folder, int minWidth,
                     int idleSeconds = 0, const std::vector<std::string>& arguments = {});

}  // namespace mivona::bench
