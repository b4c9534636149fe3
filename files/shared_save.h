#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/file_system.h"
#include "files/lock_file.h"

namespace mivona {

// How a save of a file that other copies of the program may write as well
// (the histories, a memo) went.
struct SharedSave {
  bool saved = false;
  FileInfo written;  // the stamp of what was written, when saved
  // Whoever left a stale lock file that this user may not remove, where
  // that kept the save from going ahead.
  std::optional<LockHolder> staleHolder;
};

// Every save of such a file goes this one way. Under the file's lock file
// (LockFile::Acquire, which waits while another copy holds it), the file
// as it is now is compared with known, the stamp of the file as this run
// last read or wrote it; bytesFor is told whether it is still so (a file
// this run knows nothing of counts as unchanged) and gives the bytes to
// write, or nothing to write nothing. What was written is whole or not
// there at all (SaveFile), and its stamp is taken from the bytes just
// written, not read back.
SharedSave SaveUnderLock(const std::string& path, const std::optional<FileInfo>& known,
                         const std::function<std::optional<std::string>(bool unchanged)>& bytesFor,
                         Desk& desk = Desk::Real());

}  // namespace mivona
