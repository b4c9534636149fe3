#include "files/shared_save.h"

#include "files/file_io.h"
#include "files/file_stamp.h"

namespace mivona {

SharedSave SaveUnderLock(const std::string& path, const std::optional<FileInfo>& known,
                         const std::function<std::optional<std::string>(bool unchanged)>& bytesFor,
                         Desk& desk) {
  SharedSave save;
  LockFile lock(path, desk);
  if (!lock.Acquire()) {
    save.staleHolder = lock.Holder();
    return save;
  }
  const std::optional<std::string> bytes = bytesFor(!known || Unchanged(*known, path));
  if (!bytes || !SaveFile(path, *bytes)) return save;
  save.saved = true;
  save.written = WithContentOf(StampOf(path), *bytes);
  return save;
}

}  // namespace mivona
