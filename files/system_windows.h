#pragma once

#include <windows.h>

#include "files/file_system.h"

// What the Windows files of the files layer share.

namespace mivona {

inline HANDLE HandleOf(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.native()); }
// An open handle as a FileHandle, which then owns it.
inline FileHandle Owning(HANDLE handle) { return FileHandle(reinterpret_cast<FileHandle::Native>(handle)); }

// Others may read, write and rename or remove a file the program reads or
// rewrites, as Notepad lets them.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What Windows tells of a file: every FileInfo on Windows is made here,
// from an open handle, or from what a folder's listing (WIN32_FIND_DATAW)
// or a look at a name (WIN32_FILE_ATTRIBUTE_DATA) gives, which tell no
// file index: device and inode stay 0.
std::optional<FileInfo> InfoOfHandle(HANDLE handle);
FileInfo InfoOfListed(DWORD attributes, const FILETIME& written, DWORD sizeHigh, DWORD sizeLow);
template <typename Listed>
FileInfo InfoOfListed(const Listed& listed) {
  return InfoOfListed(listed.dwFileAttributes, listed.ftLastWriteTime, listed.nFileSizeHigh,
                      listed.nFileSizeLow);
}
// A modification time as FileInfo holds it (nanoseconds since 1970), as
// the file system keeps it (100 ns since 1601), and back.
std::int64_t NanosecondsOf(std::int64_t ticks);
std::int64_t TicksOf(std::int64_t nanoseconds);

}  // namespace mivona
