#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "files/file_system.h"
#include "files/utf8.h"
#include "files/wide_path.h"

namespace mivona {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

HANDLE HandleOf(const Fd& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

std::int64_t Nanoseconds(std::int64_t ticks) { return (ticks - kUnixEpochTicks) * 100; }

std::optional<FileInfo> InfoOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  FileInfo file;
  file.exists = true;
  file.regular = !(info.dwFileAttributes &
                   (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) &&
                 ::GetFileType(handle) == FILE_TYPE_DISK;
  file.device = info.dwVolumeSerialNumber;
  file.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  file.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  file.links = info.nNumberOfLinks;
  file.modifiedNs = Nanoseconds(basic.LastWriteTime.QuadPart);
  file.changedNs = Nanoseconds(basic.ChangeTime.QuadPart);
  // Windows has no owner and mode to compare without its security API: a
  // file there is taken as the user's, whose folder's permissions (the
  // profile, a share) say who may make files in it.
  file.usersOwnPrivate = true;
  return file;
}

Outcome OutcomeOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Outcome::kExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Outcome::kMissing;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return Outcome::kUnsupported;
    case ERROR_ACCESS_DENIED:
      return Outcome::kDenied;
    default:
      return Outcome::kFailed;
  }
}

// Opens path as CreateFileW does, links not followed, into fd.
Outcome Open(const std::string& path, DWORD access, DWORD share, DWORD creation, DWORD attributes, int flags,
             Fd& fd) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), access, share, nullptr, creation,
                                      attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OutcomeOf(::GetLastError());
  const int crt = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (crt < 0) {
    ::CloseHandle(handle);
    return Outcome::kFailed;
  }
  fd = Fd(crt);
  return Outcome::kDone;
}

std::string Utf8(const wchar_t* text) { return EncodeUtf8(reinterpret_cast<const char16_t*>(text)); }

}  // namespace

std::optional<FileInfo> LookAt(const std::string& path) {
  const HANDLE handle =
      ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (OutcomeOf(::GetLastError()) == Outcome::kMissing) return FileInfo{};
    return std::nullopt;
  }
  std::optional<FileInfo> file = InfoOfHandle(handle);
  ::CloseHandle(handle);
  return file;
}

std::optional<FileInfo> InfoOf(const Fd& fd) { return InfoOfHandle(HandleOf(fd)); }

Outcome MakeHardLink(const std::string& existing, const std::string& name) {
  if (::CreateHardLinkW(WidePath(name).c_str(), WidePath(existing).c_str(), nullptr)) return Outcome::kDone;
  return OutcomeOf(::GetLastError());
}

Outcome RenameNoReplace(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return Outcome::kDone;
  return OutcomeOf(::GetLastError());
}

namespace {

// Renamed through its own handle, which was opened with DELETE access: the
// file stays open, with its lock, under the new name.
bool RenameOpenFile(const Fd& fd, const std::string& to) {
  const std::wstring full = FullWidePath(to);
  if (full.empty()) return false;
  const DWORD nameBytes = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = nameBytes;
  std::copy(full.begin(), full.end(), info->FileName);
  return ::SetFileInformationByHandle(HandleOf(fd), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) &&
         ::FlushFileBuffers(HandleOf(fd));
}

}  // namespace

bool ReplaceWithOpenFile(Fd& fd, const std::string&, const std::string& to, Fd& replaced) {
  const bool held = replaced.valid();
  replaced.Close();
  if (!RenameOpenFile(fd, to)) {
    Fd again;
    if (held && OpenForAppending(to, false, again) == Outcome::kDone &&
        LockExclusively(again) == LockOutcome::kLocked)
      replaced = std::move(again);
    return false;
  }
  // Opened anew without the DELETE access that the rename needed, which
  // would keep every other program from opening the file at all.
  const HANDLE shared = ::ReOpenFile(HandleOf(fd), GENERIC_READ | GENERIC_WRITE, kShareAll, 0);
  if (shared == INVALID_HANDLE_VALUE) return true;
  const int crt = ::_open_osfhandle(reinterpret_cast<intptr_t>(shared), _O_APPEND | _O_BINARY);
  if (crt < 0) {
    ::CloseHandle(shared);
    return true;
  }
  fd = Fd(crt);  // the old handle closed, and its lock with it
  return LockExclusively(fd) == LockOutcome::kLocked;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()); }

Outcome CreateNewFile(const std::string& path, Fd& fd) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, 0, fd);
}

Outcome OpenForReading(const std::string& path, Fd& fd) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OutcomeOf(::GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Outcome::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Outcome::kFailed;
  return Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY, fd);
}

Outcome OpenForAppending(const std::string& path, bool create, Fd& fd) {
  if (!create) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OutcomeOf(::GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Outcome::kLink;
  }
  // Others may replace it: a journal written anew is renamed over it.
  return Open(path, GENERIC_READ | GENERIC_WRITE, kShareAll, create ? CREATE_NEW : OPEN_EXISTING,
              FILE_ATTRIBUTE_HIDDEN, _O_APPEND, fd);
}

long ReadSome(const Fd& fd, char* into, std::size_t size) {
  return ::_read(fd.get(), into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool ReadFullyAt(const Fd& fd, std::uint64_t at, std::size_t n, char* into) {
  while (n > 0) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(HandleOf(fd), into, piece, &got, &where) || got == 0) return false;
    into += got;
    at += got;
    n -= got;
  }
  return true;
}

// Opened without FILE_FLAG_OPEN_REPARSE_POINT: a link leads to its file.
Outcome OpenToLock(const std::string& path, Fd& fd) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OutcomeOf(::GetLastError());
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return Outcome::kFailed;
  }
  const int crt = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (crt < 0) {
    ::CloseHandle(handle);
    return Outcome::kFailed;
  }
  fd = Fd(crt);
  return Outcome::kDone;
}

// The folder's permissions, which a new file inherits, say who may read it.
bool MakeReadableByAll(const Fd&) { return true; }

// Out of sight as Windows hides files; who may read it, the folder's
// permissions say.
bool MakePrivate(const Fd& fd) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(HandleOf(fd), FileBasicInfo, &basic, sizeof basic)) return false;
  basic.FileAttributes |= FILE_ATTRIBUTE_HIDDEN;
  return ::SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &basic, sizeof basic);
}

bool FlushData(const Fd& fd) { return ::FlushFileBuffers(HandleOf(fd)); }

// A byte far past any journal's end: the lock keeps other copies out
// without stopping anyone reading the journal's bytes.
LockOutcome LockExclusively(const Fd& fd) {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = 0x7FFFFFFF;
  if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
    return LockOutcome::kLocked;
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockOutcome::kHeld : LockOutcome::kFailed;
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(WidePath(folder + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::string UserStateFolder() {
  PWSTR local = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)))
    folder = Utf8(local) + "\\Mivona";
  ::CoTaskMemFree(local);
  return folder;
}

// A folder in the user's profile takes the profile's permissions, which let
// no other user in: there the folder is the user's own by where it is. What
// is checked is that it is a folder and no link to elsewhere.
bool MakeUsersOwnFolder(const std::string& folder) {
  const std::wstring full = FullWidePath(folder);
  if (full.empty()) return false;
  ::SHCreateDirectoryExW(nullptr, full.c_str(), nullptr);
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string FullFolderPath(const std::string& folder) {
  const HANDLE handle = ::CreateFileW(WidePath(folder).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  // The name the file system itself gives, in its own case: a drive letter
  // mapped to a share gives the share's name.
  std::vector<wchar_t> name(MAX_PATH);
  DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  ::CloseHandle(handle);
  if (length == 0 || length >= name.size()) {
    const std::wstring full = FullWidePath(folder);
    return full.empty() ? std::string() : Utf8(full.c_str());
  }
  std::wstring path(name.data(), length);
  // "\\?\C:\..." and "\\?\UNC\server\share\...", as they are usually written.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    path = L"\\\\" + path.substr(8);
  else if (path.rfind(L"\\\\?\\", 0) == 0)
    path = path.substr(4);
  return Utf8(path.c_str());
}

std::string UserName() {
  wchar_t name[257];
  DWORD size = 257;
  return ::GetUserNameW(name, &size) ? Utf8(name) : "unknown";
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProcessIsGone(long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // No such process; one that may not be asked is there.
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

std::string ProcessStartOf(long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return {};
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool known = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
  ::CloseHandle(process);
  if (!known) return {};
  return "windows/" +
         std::to_string(static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime);
}

std::string MachineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return ::GetComputerNameW(name, &size) ? Utf8(name) : "localhost";
}

}  // namespace mivona
