#include <windows.h>

#include <string>

#include "files/system_windows.h"
#include "files/utf8.h"
#include "files/wide_path.h"

namespace mivona {
namespace {

std::string FullPath(const std::string& path) {
  const std::wstring full = FullWidePath(path);
  return full.empty() ? path : EncodeUtf8(std::u16string(full.begin(), full.end()));
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

// ReplaceFileW, as Wine has it, wants whole paths.
std::optional<SaveTarget> FindSaveTarget(const std::string& requested) {
  SaveTarget target;
  target.path = FullPath(requested);
  const std::wstring wide = WidePath(target.path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!IsMissing(::GetLastError())) return std::nullopt;
    target.access = FILE_ATTRIBUTE_NORMAL;
    return target;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return std::nullopt;
  // Opening it for writing asks what the file's permissions and the
  // programs that hold it open allow.
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FILE_BASIC_INFO basic{};
  target.existing = InfoOfHandle(handle);
  const bool known =
      target.existing && ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  // A replacement would part the other names of the file, or a link from
  // the file it names, from the new text.
  target.inPlaceOnly = target.existing->links > 1 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // ReplaceFileW gives the new file the old one's attributes on Windows;
  // Wine's does not.
  target.access = basic.FileAttributes ? basic.FileAttributes : FILE_ATTRIBUTE_NORMAL;
  return target;
}

// ReplaceFileW gives the new file the old one's identity: its creation
// time, short name, attributes and permissions.
bool TakeOwnership(const SaveTarget&, const FileHandle&) { return true; }

// Not hidden, or as the old file was.
bool SetFinalAccess(const SaveTarget& target, const FileHandle& temp) {
  FILE_BASIC_INFO plain{};
  plain.FileAttributes = target.access;
  return ::SetFileInformationByHandle(HandleOf(temp), FileBasicInfo, &plain, sizeof plain);
}

// Windows' own way to put a new text in a file's place: ReplaceFileW, or
// MoveFileExW for a file that was not there. The temporary file is closed
// first: Windows replaces no file with one that is open without sharing.
bool ReplaceWithTemporary(TemporaryFile& temp, const SaveTarget& target) {
  if (!temp.file.Close()) return false;
  const std::wstring wide = WidePath(target.path);
  const std::wstring tempPath = WidePath(temp.path);
  return target.existing ? ::ReplaceFileW(wide.c_str(), tempPath.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                         : ::MoveFileExW(tempPath.c_str(), wide.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Windows has no file size limit of a process.
bool FitsFileSizeLimit(std::uint64_t) { return true; }

// A file that grows takes its new length first, so that a full disk or a
// quota fails before any old byte changes; one that keeps or shrinks its
// length is written over the room it has.
bool TakeRoom(const FileHandle& file, std::uint64_t oldSize, std::uint64_t size) {
  return size <= oldSize || SetLength(file, size);
}

}  // namespace mivona
