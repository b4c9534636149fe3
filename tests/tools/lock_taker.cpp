// One copy's save lock on FILE, taken with the usual wait and held for
// HOLD_MS milliseconds, on Linux or on Windows. While it holds the lock it
// holds FILE.holder too, made only where none is: a copy that finds one
// there held the lock at the same time as another.
//   lock_taker FILE HOLD_MS
// Exits 0 when it held the lock alone, 1 when the lock stayed held, 2 when
// another copy held it at the same time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "files/file_system.h"
#include "files/lock_file.h"

int main(int argc, char** argv) {
  using namespace mivona;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE HOLD_MS\n", argv[0]);
    return 3;
  }
  LockFile lock(argv[1]);
  if (!lock.Acquire()) return 1;
  const std::string holder = std::string(argv[1]) + ".holder";
  FileHandle fd;
  if (CreateNewFile(holder, fd) != Outcome::kDone) {
    std::fprintf(stderr, "lock_taker %ld: another copy holds the lock too\n", ProcessId());
    return 2;
  }
  fd.Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  RemoveFile(holder);
  return 0;
}
