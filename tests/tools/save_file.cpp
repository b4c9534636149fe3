// Saves the bytes of SOURCE as FILE, as the program saves a memo or the
// histories: save_file FILE SOURCE. Exits 0 when saved, 1 when not.
#include <cstdio>

#include "files/file_io.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE SOURCE\n", argv[0]);
    return 2;
  }
  mivona::FailWritesPastTheSizeLimit();
  return mivona::SaveFile(argv[1], mivona::testing::ReadBytes(argv[2])) ? 0 : 1;
}
