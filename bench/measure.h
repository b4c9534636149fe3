#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace mivona::bench {

using Stopwatch = std::chrono::steady_clock;

double Ms(Stopwatch::duration d);
double Median(std::vector<double> values);
// The wall time of f.
double TimeMs(const std::function<void()>& f);

// A figure against its baseline, taken in the same run on the same data:
// measured / baseline must stay at or under target. Printed at once as it
// was measured, and among the targets at the end.
void Report(const std::string& name, double measured, double baseline, double target,
            const char* unit = "ms");
// The same, printed by the caller its own way.
void Target(const std::string& name, double measured, double baseline, double target);
// A line of what was measured besides the targets.
void Note(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// One line a target with the ratio of the medians and whether it holds,
// then the count; returns how many failed.
int PrintTargets();

}  // namespace mivona::bench
