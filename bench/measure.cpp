#include "measure.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace mivona::bench {
namespace {

struct Result {
  std::string name;
  double measured;
  double baseline;
  double target;
};

std::vector<Result>& Results() {
  static std::vector<Result> results;
  return results;
}

}  // namespace

double Ms(Stopwatch::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double TimeMs(const std::function<void()>& f) {
  const auto start = Stopwatch::now();
  f();
  return Ms(Stopwatch::now() - start);
}

void Target(const std::string& name, double measured, double baseline, double target) {
  Results().push_back({name, measured, baseline, target});
}

void Report(const std::string& name, double measured, double baseline, double target, const char* unit) {
  Target(name, measured, baseline, target);
  std::fprintf(stderr, "  %-16s measured %.2f %s, baseline %.2f %s\n", name.c_str(), measured, unit, baseline,
               unit);
  std::fflush(stderr);  // Wine's C library buffers it where it is no console
}

void Note(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fputs("  (", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputs(")\n", stderr);
  std::fflush(stderr);
  va_end(arguments);
}

int PrintTargets() {
  std::fflush(stderr);
  int failed = 0;
  for (const Result& r : Results()) {
    const double ratio = r.measured / r.baseline;
    const bool ok = ratio <= r.target;
    failed += !ok;
    std::printf("%s ratio %.3f target %g %s\n", r.name.c_str(), ratio, r.target, ok ? "ok" : "FAIL");
  }
  std::printf("%zu passed, %d failed\n", Results().size() - static_cast<std::size_t>(failed), failed);
  std::fflush(stdout);
  return failed;
}

}  // namespace mivona::bench
