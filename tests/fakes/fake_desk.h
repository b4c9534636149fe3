#pragma once

#include <chrono>
#include <string>

#include "files/lock_file.h"

namespace mivona::testing {

// A desk as a test sets it (the files layer's, for the tests that link
// it): a desk clock that runs ahead of the file server's or behind it, a
// monotonic clock that moves only when the lock waits or the test moves it
// on, and the host's name.
class FakeDesk : public Desk {
 public:
  std::chrono::system_clock::time_point Now() override {
    return std::chrono::system_clock::now() + deskAhead;
  }
  std::chrono::steady_clock::time_point Monotonic() override {
    return std::chrono::steady_clock::time_point{} + passed;
  }
  void Sleep(std::chrono::milliseconds time) override {
    slept += time;
    passed += time;
  }
  std::string HostName() override { return host; }

  std::chrono::milliseconds deskAhead{0};  // behind when negative
  std::chrono::milliseconds passed{0};     // on this copy's monotonic clock
  std::chrono::milliseconds slept{0};
  std::string host = "desk1";
};

}  // namespace mivona::testing
