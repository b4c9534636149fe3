#include <windows.h>
// After windows.h, whose types they use.
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "files/system_windows.h"
#include "files/utf8.h"
#include "files/wide_path.h"

namespace mivona {
namespace {

// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

std::uint64_t Ticks(const FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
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

// Opens path as CreateFileW does into file, links followed or not.
Outcome Open(const std::string& path, DWORD access, DWORD share, DWORD creation, DWORD attributes,
             Links links, FileHandle& file) {
  const DWORD flags = attributes | (links == Links::kFollowed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  file = Owning(::CreateFileW(WidePath(path).c_str(), access, share, nullptr, creation, flags, nullptr));
  return file.valid() ? Outcome::kDone : OutcomeOf(::GetLastError());
}

// A file opened by Open, kept only when it is a file on a disk: a device or
// a pipe ("CON", "\\.\pipe\x") is never read, as it could block.
Outcome OnDisk(Outcome opened, FileHandle& file) {
  if (opened != Outcome::kDone) return opened;
  if (::GetFileType(HandleOf(file)) == FILE_TYPE_DISK) return Outcome::kDone;
  file.Close();
  return Outcome::kNotRegular;
}

// What has the name before it is opened: kDone where a file may be,
// kLink for a link not to be followed, kNotRegular for a folder.
Outcome NameOf(const std::string& path, Links links) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OutcomeOf(::GetLastError());
  if (links == Links::kNotFollowed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Outcome::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Outcome::kNotRegular;
  return Outcome::kDone;
}

std::string Utf8(const wchar_t* text) { return EncodeUtf8(reinterpret_cast<const char16_t*>(text)); }

}  // namespace

std::int64_t NanosecondsOf(std::int64_t ticks) { return (ticks - kUnixEpochTicks) * 100; }
std::int64_t TicksOf(std::int64_t nanoseconds) { return nanoseconds / 100 + kUnixEpochTicks; }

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
  file.modifiedNs = NanosecondsOf(basic.LastWriteTime.QuadPart);
  file.changedNs = NanosecondsOf(basic.ChangeTime.QuadPart);
  // Windows has no owner and mode to compare without its security API: a
  // file there is taken as the user's, whose folder's permissions (the
  // profile, a share) say who may make files in it.
  file.usersOwnPrivate = true;
  return file;
}

FileInfo InfoOfListed(DWORD attributes, const FILETIME& written, DWORD sizeHigh, DWORD sizeLow) {
  FileInfo file;
  file.exists = true;
  file.regular =
      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
  file.size = static_cast<std::uint64_t>(sizeHigh) << 32 | sizeLow;
  file.links = 1;
  file.modifiedNs = NanosecondsOf(static_cast<std::int64_t>(Ticks(written)));
  file.usersOwnPrivate = true;
  return file;
}

bool FileHandle::Close() {
  const HANDLE handle = reinterpret_cast<HANDLE>(native_);
  native_ = kNone;
  return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle);
}

bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

// Windows takes names of up to 255 UTF-16 units; counted in UTF-8 bytes,
// which are never fewer, a name that fits here fits there.
std::size_t LongestNameIn(const std::string&) { return 255; }

bool SystemRandom(unsigned char* bytes, std::size_t size) {
  return BCRYPT_SUCCESS(
      ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::optional<FileInfo> LookAt(const std::string& path, Links links) {
  FileHandle file;
  // FILE_FLAG_BACKUP_SEMANTICS: a folder too.
  if (const Outcome opened =
          Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, links, file);
      opened != Outcome::kDone)
    return opened == Outcome::kMissing ? std::optional<FileInfo>(FileInfo{}) : std::nullopt;
  return InfoOfHandle(HandleOf(file));
}

std::optional<FileInfo> InfoOf(const FileHandle& file) { return InfoOfHandle(HandleOf(file)); }

Outcome OpenForReading(const std::string& path, Links links, FileHandle& file) {
  if (const Outcome named = NameOf(path, links); named != Outcome::kDone) return named;
  return OnDisk(Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, links, file), file);
}

// A link leads to its file.
Outcome OpenForRewriting(const std::string& path, FileHandle& file) {
  return OnDisk(Open(path, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     Links::kFollowed, file),
                file);
}

// Others may replace it: a journal written anew is renamed over it.
Outcome OpenOwnFile(const std::string& path, bool create, FileHandle& file) {
  if (!create) {
    if (const Outcome named = NameOf(path, Links::kNotFollowed); named != Outcome::kDone) return named;
  }
  return Open(path, GENERIC_READ | GENERIC_WRITE, kShareAll, create ? CREATE_NEW : OPEN_EXISTING,
              FILE_ATTRIBUTE_HIDDEN, Links::kNotFollowed, file);
}

Outcome CreateNewFile(const std::string& path, FileHandle& file) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
              Links::kNotFollowed, file);
}

// A temporary file is opened without FILE_SHARE_DELETE and so cannot be
// removed while it is open: that is its lock, which Windows drops with the
// process however it ends. It is hidden until it takes the file's name, and
// opened with DELETE access to be renamed through its own handle (and so
// shared for writing, that it can be opened anew without that access).
Outcome CreateLockedFile(const std::string& path, FileHandle& file) {
  return Open(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW,
              FILE_ATTRIBUTE_HIDDEN, Links::kNotFollowed, file);
}

long ReadSome(const FileHandle& file, char* into, std::size_t size) {
  DWORD got = 0;
  if (!::ReadFile(HandleOf(file), into, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got,
                  nullptr))
    return -1;
  return static_cast<long>(got);
}

namespace {

// A read or a write at an offset; ~0 as the offset writes at the end.
OVERLAPPED At(std::uint64_t at) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  return where;
}

constexpr std::uint64_t kAtTheEnd = ~std::uint64_t{0};

// Writes all of data where position says (none: where the file stands).
bool WriteAllFrom(const FileHandle& file, const std::optional<std::uint64_t>& position, const char* data,
                  std::size_t size) {
  std::uint64_t at = position.value_or(0);
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    OVERLAPPED where = At(at);
    if (!::WriteFile(HandleOf(file), data, piece, &written, position ? &where : nullptr) || written == 0)
      return false;
    data += written;
    size -= written;
    if (position && at != kAtTheEnd) at += written;
  }
  return true;
}

}  // namespace

bool ReadFullyAt(const FileHandle& file, std::uint64_t at, std::size_t n, char* into) {
  while (n > 0) {
    OVERLAPPED where = At(at);
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(HandleOf(file), into, piece, &got, &where) || got == 0) return false;
    into += got;
    at += got;
    n -= got;
  }
  return true;
}

bool WriteAll(const FileHandle& file, const char* data, std::size_t size) {
  return WriteAllFrom(file, std::nullopt, data, size);
}

bool WriteAllAt(const FileHandle& file, std::uint64_t at, const char* data, std::size_t size) {
  return WriteAllFrom(file, at, data, size);
}

// Both halves of the offset all ones: at the end of the file, whatever
// another handle wrote meanwhile.
bool AppendAll(const FileHandle& file, const char* data, std::size_t size) {
  return WriteAllFrom(file, kAtTheEnd, data, size);
}

bool SetLength(const FileHandle& file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(HandleOf(file), FileEndOfFileInfo, &end, sizeof end);
}

bool Flush(const FileHandle& file) { return ::FlushFileBuffers(HandleOf(file)); }

bool FlushData(const FileHandle& file) { return ::FlushFileBuffers(HandleOf(file)); }

// The folder's permissions, which a new file takes, say who may read it.
bool SetReaders(const FileHandle&, Readers) { return true; }

Outcome MakeHardLink(const std::string& existing, const std::string& name) {
  if (::CreateHardLinkW(WidePath(name).c_str(), WidePath(existing).c_str(), nullptr)) return Outcome::kDone;
  return OutcomeOf(::GetLastError());
}

Outcome RenameNoReplace(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return Outcome::kDone;
  return OutcomeOf(::GetLastError());
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()); }

// MOVEFILE_WRITE_THROUGH and the file system's own journal make a rename
// durable; a folder has nothing to flush.
void SyncFolderOf(const std::string&) {}

namespace {

// Renamed through its own handle, which was opened with DELETE access: the
// file stays open, with its lock, under the new name.
bool RenameOpenFile(const FileHandle& file, const std::string& to) {
  const std::wstring full = FullWidePath(to);
  if (full.empty()) return false;
  const DWORD nameBytes = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = nameBytes;
  std::copy(full.begin(), full.end(), info->FileName);
  return ::SetFileInformationByHandle(HandleOf(file), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) &&
         ::FlushFileBuffers(HandleOf(file));
}

}  // namespace

bool MoveOverOpenFile(TemporaryFile& temp, const std::string& to, FileHandle& replaced) {
  const bool held = replaced.valid();
  replaced.Close();
  if (!RenameOpenFile(temp.file, to)) {
    FileHandle again;
    if (held && OpenOwnFile(to, false, again) == Outcome::kDone &&
        LockExclusively(again) == LockOutcome::kLocked)
      replaced = std::move(again);
    return false;
  }
  // Opened anew without the DELETE access that the rename needed, which
  // would keep every other program from opening the file at all.
  FileHandle shared = Owning(::ReOpenFile(HandleOf(temp.file), GENERIC_READ | GENERIC_WRITE, kShareAll, 0));
  if (!shared.valid()) return true;
  temp.file = std::move(shared);  // the old handle closed, and its lock with it
  return LockExclusively(temp.file) == LockOutcome::kLocked;
}

// Opened alone, as no one else has it open, and so removed when closed: a
// temporary file that a running save holds is refused.
void RemoveIfUnheld(const std::string& path) {
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// A byte far past any journal's end: the lock keeps other copies out
// without stopping anyone reading the journal's bytes.
LockOutcome LockExclusively(const FileHandle& file) {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = 0x7FFFFFFF;
  if (::LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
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

// Windows has no file size limit of a process.
void FailWritesPastTheSizeLimit() {}

std::string MachineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return ::GetComputerNameW(name, &size) ? Utf8(name) : "localhost";
}

}  // namespace mivona
