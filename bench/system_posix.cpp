#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "files/file_handle.h"
#include "files/file_io.h"
#include "files/file_system.h"
#include "measure.h"
#include "system.h"

extern char** environ;

namespace mivona::bench {

double ConvertMs(const std::string& from, const std::string& to, const std::filesystem::path& file,
                 const std::filesystem::path& out) {
  const std::vector<std::string> argv{"iconv", "-f", from, "-t", to, file.string()};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Stopwatch::now();
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("iconv cannot be started");
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Stopwatch::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("iconv failed");
  return ms;
}

double FlushMs(const std::filesystem::path& path, const std::string& bytes) {
  const FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.valid() || !WriteAll(file, bytes.data(), bytes.size())) throw std::runtime_error("cannot write");
  return TimeMs([&] {
    Flush(file);
    SyncFolderOf(path.string());
  });
}

void Settle(const std::filesystem::path& path) {
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.valid()) Flush(file);
}

}  // namespace mivona::bench
