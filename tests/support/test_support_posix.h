#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>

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

// Runs body in a child process, as the unprivileged user "nobody" when
// asNobody and run as root, ended after seconds, and with at most
// addressSpace bytes of memory where that is given and the sanitizers (which
// reserve far more) allow a limit. The test fails if the child fails,
// crashes or hangs.
inline void InChild(const std::function<void()>& body, bool asNobody = false, unsigned seconds = 10,
                    [[maybe_unused]] std::size_t addressSpace = 0) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    if (addressSpace > 0) {
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
#endif
    if (asNobody && geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    }
    alarm(seconds);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The id of a user of this machine; 0 where there is none of that name.
inline uid_t UidOf(const char* user) {
  const passwd* entry = getpwnam(user);
  return entry ? entry->pw_uid : 0;
}

}  // namespace mivona::testing
