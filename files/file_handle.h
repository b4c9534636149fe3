#pragma once

#include <cstdint>

namespace mivona {

// An open file, closed when it goes out of scope: the system's own handle
// to it, a file descriptor on Linux and a HANDLE on Windows. The rules only
// hold it and pass it on; what is done with it is the system's
// (files/file_system.h).
class FileHandle {
 public:
  using Native = std::intptr_t;
  // No file: -1 is both systems' mark of none (INVALID_HANDLE_VALUE).
  static constexpr Native kNone = -1;

  FileHandle() = default;
  explicit FileHandle(Native native) : native_(native) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : native_(other.native_) { other.native_ = kNone; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      native_ = other.native_;
      other.native_ = kNone;
    }
    return *this;
  }
  Native native() const { return native_; }
  bool valid() const { return native_ != kNone; }
  // Closes now; false when the close reported an error (a late write error).
  bool Close();

 private:
  Native native_ = kNone;
};

}  // namespace mivona
