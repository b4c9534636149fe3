#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/file_handle.h"

// Between the rules of file_io.cpp and each system's half of it
// (file_io_posix.cpp, file_io_windows.cpp): paths are std::string in both,
// the system's bytes on Linux and UTF-8 on Windows, which takes UTF-16.

namespace mivona {

// The system's half.

// The longest name, in bytes, that the folder takes.
std::size_t LongestNameIn(const std::string& folder);
// Fills bytes from the system's random source; false where it has none.
bool SystemRandom(unsigned char* bytes, std::size_t size);
// "/" everywhere; "\" too on Windows.
bool IsFolderSeparator(char c);

// What the system tells of a file, a link not followed.
struct FileInfo {
  bool exists = false;
  bool regular = false;                 // a regular file: no link, folder, FIFO or device
  std::uint64_t device = 0, inode = 0;  // which file it is
  std::uint64_t size = 0;
  std::uint64_t links = 0;       // its names
  std::int64_t modifiedNs = 0;   // since 1970
  std::int64_t changedNs = 0;    // its names or attributes last changed, where the system tells
  bool usersOwnPrivate = false;  // the user's own, and for the user alone (see the systems' halves)
};
// Nothing when the system could not tell; exists false when nothing is there.
std::optional<FileInfo> LookAt(const std::string& path);
std::optional<FileInfo> InfoOf(const Fd& fd);

// kDenied: this user may not (a name in another's sticky folder, a folder
// that takes no change).
enum class Outcome { kDone, kExists, kMissing, kLink, kUnsupported, kDenied, kFailed };
// A second name for a file, made only where the name is free.
Outcome MakeHardLink(const std::string& existing, const std::string& name);
// A rename that never replaces.
Outcome RenameNoReplace(const std::string& from, const std::string& to);
// Renames the file that fd has open and that from names over to, whose
// file replaced has open; fd stays open on it, locked as it was. Windows
// replaces no file
// that is open: there replaced is closed first, and opened and locked again
// when the rename fails.
bool ReplaceWithOpenFile(Fd& fd, const std::string& from, const std::string& to, Fd& replaced);
bool RemoveFile(const std::string& path);
// A new file, made only where none is, that others may read.
Outcome CreateNewFile(const std::string& path, Fd& fd);
// Opens a regular file for reading without following a link or blocking.
Outcome OpenForReading(const std::string& path, Fd& fd);
// Opens a file for reading and appending, made new only where none is
// (create) or only where one is, never following a link or blocking.
Outcome OpenForAppending(const std::string& path, bool create, Fd& fd);
// Reads what there is, up to size; -1 on an error.
long ReadSome(const Fd& fd, char* into, std::size_t size);
// n bytes at an offset, all of them or false.
bool ReadFullyAt(const Fd& fd, std::uint64_t at, std::size_t n, char* into);
// Opens the regular file that path names, links followed, to take its lock
// (LockExclusively) while this user reads and writes it.
Outcome OpenToLock(const std::string& path, Fd& fd);
// A file that others may read (a lock file), or one for the user alone
// and out of sight (a journal).
bool MakeReadableByAll(const Fd& fd);
bool MakePrivate(const Fd& fd);
// The file's data is on the disk itself.
bool FlushData(const Fd& fd);
enum class LockOutcome { kLocked, kHeld, kFailed };
// A lock that no other open file of it gets while fd is open, and that
// goes with the process however it ends.
LockOutcome LockExclusively(const Fd& fd);
// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesInFolder(const std::string& folder);

// The user's own folder for what the program keeps on this machine between
// runs and shares with no one (the recovery journals): $XDG_STATE_HOME/mivona
// on Linux (~/.local/state/mivona where that is not set), on Windows the
// known folder %LOCALAPPDATA% and Mivona in it. Empty where the system names
// none. Only named here: MakeUsersOwnFolder makes it.
std::string UserStateFolder();
// Makes folder, and the folders above it that are missing, and leaves it
// for the user alone. False when it cannot be made, or when what has the
// name is no folder of the user's own: a link, a file, another user's folder.
bool MakeUsersOwnFolder(const std::string& folder);
// The folder's whole path as the system knows it, links resolved, so that
// every way of naming one folder gives the same; empty when it cannot tell.
std::string FullFolderPath(const std::string& folder);

// The running program and its user.
std::string UserName();
long ProcessId();
// Whether no process of this machine has the id.
bool ProcessIsGone(long pid);
// When the process with the id started, as text that no later process
// with that id gives: "linux/", the boot and the clock ticks since it, or
// "windows/" and the creation time. Empty where it cannot be told.
std::string ProcessStartOf(long pid);
std::string MachineName();

// The rules the system's half asks back.

// The folder path names ("." for a bare name), and its last name.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
// The start of every temporary name of path in its folder.
std::string TemporaryPrefixOf(const std::string& path);
// Whether a name in path's folder is one of its temporary names, given
// TemporaryPrefixOf(path).
bool IsTemporaryName(const std::string& entry, const std::string& prefix);

}  // namespace mivona
