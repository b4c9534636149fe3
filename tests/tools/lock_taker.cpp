// One copy's save lock on FILE, taken with the usual wait and held for
// HOLD_MS milliseconds. While it holds the lock it holds FILE.holder too,
// made only where none is: a copy that finds one there held the lock at the
// same time as another.
//   lock_taker FILE HOLD_MS
// Exits 0 when it held the lock alone, 1 when the lock stayed held, 2 when
// another copy held it at the same time.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "files/save_lock.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE HOLD_MS\n", argv[0]);
    return 3;
  }
  mivona::SaveLock lock(argv[1]);
  if (!lock.Acquire()) return 1;
  const std::string holder = std::string(argv[1]) + ".holder";
  const int fd = ::open(holder.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "lock_taker %d: another copy holds the lock too\n", static_cast<int>(::getpid()));
    return 2;
  }
  ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  ::unlink(holder.c_str());
  return 0;
}
