#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/file_io.h"
#include "files/file_system.h"
#include "files/wide_path.h"

namespace mivona {

bool Fd::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::_close(fd) == 0;
}

bool WriteAll(const Fd& fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int n = ::_write(fd.get(), data, piece);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Windows takes names of up to 255 UTF-16 units; counted in UTF-8 bytes,
// which are never fewer, a name that fits here fits there.
std::size_t LongestNameIn(const std::string&) { return 255; }

bool SystemRandom(unsigned char* bytes, std::size_t size) {
  return BCRYPT_SUCCESS(
      ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

namespace {

HANDLE HandleOf(const Fd& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

// The handle as a C run-time descriptor, which then owns it.
Fd AsFd(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return Fd();
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return Fd(fd);
}

// Others may read, write and rename or remove a file the program reads or
// rewrites, as Notepad lets them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileStamp StampOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return {};
  // 100 ns since 1601.
  const std::uint64_t ticks = static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                              info.ftLastWriteTime.dwLowDateTime;
  return {true,
          info.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
          static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
          static_cast<std::int64_t>(ticks / 10000000),
          static_cast<std::int64_t>(ticks % 10000000 * 100)};
}

std::string FullPath(const std::string& path) {
  const std::wstring full = FullWidePath(path);
  return full.empty() ? path : EncodeUtf8(std::u16string(full.begin(), full.end()));
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

FileStamp StampOf(const std::string& path) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileStamp stamp = StampOfHandle(handle);
  ::CloseHandle(handle);
  return stamp;
}

ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece, FileStamp* stamp) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return IsMissing(::GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReadStatus::kNotRegular;
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return IsMissing(::GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
  // A device or a pipe ("CON", "\\.\pipe\x") is never read: it could block.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return ReadStatus::kNotRegular;
  }
  const FileStamp read = StampOfHandle(handle);
  const Fd fd = AsFd(handle, _O_RDONLY);
  if (!fd.valid() || !read.exists) return ReadStatus::kFailed;
  if (stamp) *stamp = read;
  onStart(static_cast<std::size_t>(read.size));
  return ReadToEnd(fd, onPiece) ? ReadStatus::kOk : ReadStatus::kFailed;
}

bool ReadToEnd(const Fd& fd, const std::function<void(std::string_view)>& onPiece) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int n = ::_read(fd.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    onPiece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

// A temporary file is opened without FILE_SHARE_DELETE and so cannot be
// removed while it is open: that is its lock, which Windows drops with the
// process however it ends. It is hidden until it takes the file's name, and
// opened with DELETE access to be renamed through its own handle (and so
// shared for writing, that it can be opened anew without that access).
std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path, bool append) {
  const std::string prefix = FolderOf(path) + "/" + TemporaryPrefixOf(path);
  constexpr int kAttempts = 100;  // names taken by chance
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    TemporaryFile temp{prefix + RandomNamePart(), Fd()};
    const HANDLE handle = ::CreateFileW(WidePath(temp.path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    temp.fd = AsFd(handle, append ? _O_APPEND : 0);
    if (!temp.fd.valid()) return std::nullopt;
    return temp;
  }
  return std::nullopt;
}

void RemoveLeftovers(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TemporaryPrefixOf(path);
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(WidePath(folder + "/" + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = EncodeUtf8(reinterpret_cast<const char16_t*>(found.cFileName));
    if (!IsTemporaryName(name, prefix) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Opened alone, as no one else has it open, and so removed when closed:
    // a temporary file that a running save holds is refused.
    const HANDLE handle =
        ::CreateFileW(WidePath(folder + "/" + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Windows has no file size limit of a process.
void FailWritesPastTheSizeLimit() {}

// MOVEFILE_WRITE_THROUGH and the file system's own journal make a rename
// durable; a folder has nothing to flush.
void SyncFolderOf(const std::string&) {}

namespace {

// The file holds exactly bytes, flushed.
bool WriteWhole(HANDLE handle, const Fd& file, const std::string& bytes) {
  LARGE_INTEGER start{}, end{};
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  return ::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
         WriteAll(file, bytes.data(), bytes.size()) && ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(handle) && ::FlushFileBuffers(handle);
}

// Rewrites the file at path: its identity, links, attributes and
// permissions stay. A file that grows takes its new length first, so that
// a full disk or a quota fails before any old byte changes (one that keeps
// or shrinks its length is written over the room it has). A write that
// fails all the same puts the old text back before it reports the failure,
// so that the file is the old text or the new, never a mix.
bool WriteInPlace(const std::string& path, const std::string& bytes) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const Fd file = AsFd(handle, 0);
  LARGE_INTEGER old{};
  if (!file.valid() || !::GetFileSizeEx(handle, &old)) return false;
  std::string before(static_cast<std::size_t>(old.QuadPart), '\0');
  if (!ReadFullyAt(file, 0, before.size(), before.data())) return false;
  if (static_cast<LONGLONG>(bytes.size()) > old.QuadPart) {
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (!::SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
      if (::SetFilePointerEx(handle, old, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle))
        ::FlushFileBuffers(handle);
      return false;
    }
  }
  if (WriteWhole(handle, file, bytes)) return true;
  WriteWhole(handle, file, before);
  return false;
}

}  // namespace

// Windows' own way to save a file whole: a temporary file beside it,
// written and flushed, then ReplaceFileW, which gives the new text the old
// file's identity (creation time, short name, attributes, permissions).
// A read-only file, or one this user may not write, is not saved.
bool SaveFile(const std::string& requestedPath, const std::string& bytes) {
  // ReplaceFileW, as Wine has it, wants whole paths.
  const std::string path = FullPath(requestedPath);
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  bool exists = false;
  FILE_BASIC_INFO oldBasic{};
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    // Opening it for writing asks what the file's permissions and the
    // programs that hold it open allow.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) &&
                       ::GetFileInformationByHandleEx(handle, FileBasicInfo, &oldBasic, sizeof oldBasic);
    ::CloseHandle(handle);
    if (!known) return false;
    exists = true;
    // A replacement would part the other names of the file, or a link
    // from the file it names, from the new text.
    if (info.nNumberOfLinks > 1 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return WriteInPlace(path, bytes);
  } else if (!IsMissing(::GetLastError())) {
    return false;
  }

  RemoveLeftovers(path);
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
  // A folder that takes no new file may still hold a file that can be written.
  if (!temp) return exists && WriteInPlace(path, bytes);
  const std::wstring tempPath = WidePath(temp->path);
  const HANDLE handle = HandleOf(temp->fd);
  // Not hidden, or as the old file was: ReplaceFileW gives the new file
  // the old one's attributes on Windows, Wine's does not.
  FILE_BASIC_INFO plain{};
  plain.FileAttributes = exists && oldBasic.FileAttributes ? oldBasic.FileAttributes : FILE_ATTRIBUTE_NORMAL;
  const bool written = WriteAll(temp->fd, bytes.data(), bytes.size()) && ::FlushFileBuffers(handle) &&
                       ::SetFileInformationByHandle(handle, FileBasicInfo, &plain, sizeof plain);
  // Closed first: Windows replaces no file that is open without sharing.
  const bool closed = temp->fd.Close();
  const bool saved = written && closed &&
                     (exists ? ::ReplaceFileW(wide.c_str(), tempPath.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                             : ::MoveFileExW(tempPath.c_str(), wide.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  if (!saved) ::DeleteFileW(tempPath.c_str());
  return saved;
}

}  // namespace mivona
