#pragma once

// Starting the drivers of tests/tools (MIVONA_LOCK_TAKER, MIVONA_SAVE_FILE),
// with the faults of file_call_faults.cpp (MIVONA_FILE_CALL_FAULTS).
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace mivona::testing {

// Starts a driver of tests/tools with args, its file calls given the
// faults that settings name (file_call_faults.cpp), as the user nobody
// where the tests run as root.
inline pid_t StartDriver(const char* driver, const std::vector<std::string>& args,
                         const std::vector<std::pair<const char*, std::string>>& settings, bool asNobody) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (asNobody && geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
  }
  if (!settings.empty()) {
    ::setenv("LD_PRELOAD", MIVONA_FILE_CALL_FAULTS, 1);
    // The sanitizers' run-time then comes second, which they otherwise refuse.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
  }
  for (const auto& [name, value] : settings) ::setenv(name, value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(driver)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(driver, argv.data());
  _exit(4);
}

inline int ExitCodeOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace mivona::testing
