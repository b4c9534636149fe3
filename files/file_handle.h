#pragma once

#include <cstddef>

namespace mivona {

// An open file, closed when it goes out of scope: a descriptor on Linux, a
// C run-time descriptor over the file's handle on Windows. The rules only
// hold and pass it; what is done with it is the system's.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (a late write error).
  bool Close();

 private:
  int fd_ = -1;
};

// Writes all of data, across short writes and interruptions.
bool WriteAll(const Fd& fd, const char* data, std::size_t size);

}  // namespace mivona
