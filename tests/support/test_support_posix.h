#pragma once

#include <sys/mount.h>

#include <filesystem>

namespace mivona::testing {

// A file system mounted on a folder until the guard goes. Declare it after
// the folder, so that the file system is gone before the folder is removed.
class ScopedMount {
 public:
  ScopedMount(const char* source, const std::filesystem::path& target, const char* type, const char* options)
      : target_(target), mounted_(::mount(source, target.c_str(), type, 0, options) == 0) {}
  ~ScopedMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path target_;
  bool mounted_;
};

}  // namespace mivona::testing
