#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/file_handle.h"

// What the files layer asks of the system, one file for each system:
// file_system_posix.cpp and file_system_windows.cpp, and for a save's own
// steps file_io_posix.cpp and file_io_windows.cpp. The rules that use them
// (file_io.cpp, lock_file.cpp, recovery_journal.cpp) are written once.
// Paths are std::string on both: the system's bytes on Linux, UTF-8 on
// Windows, which takes UTF-16.

namespace mivona {

// Paths ----------------------------------------------------------------

// "/" everywhere; "\" too on Windows.
bool IsFolderSeparator(char c);
// The folder path names ("." for a bare name), and its last name.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
// The longest name, in bytes, that the folder takes.
std::size_t LongestNameIn(const std::string& folder);
// Fills bytes from the system's random source; false where it has none.
bool SystemRandom(unsigned char* bytes, std::size_t size);

// What the system tells of a file: which file it is, its size and times,
// and whose it is. Each system fills it in one place, from whatever it
// asked (a path, an open file, a folder's listing).
struct FileInfo {
  bool exists = false;
  bool regular = false;                 // a regular file: no link, folder, FIFO or device
  std::uint64_t device = 0, inode = 0;  // which file it is (0 where a folder's listing does not tell)
  std::uint64_t size = 0;
  std::uint64_t links = 0;       // its names
  std::int64_t modifiedNs = 0;   // since 1970
  std::int64_t changedNs = 0;    // its names or attributes last changed, where the system tells
  bool usersOwnPrivate = false;  // the user's own, and for the user alone (see the systems' halves)
  // The hash of its content, where a stamp took it (files/file_stamp.h);
  // never the system's.
  std::uint64_t contentHash = 0;
};
enum class Links { kNotFollowed, kFollowed };
// Nothing when the system could not tell; exists false when nothing is there.
std::optional<FileInfo> LookAt(const std::string& path, Links links = Links::kNotFollowed);
std::optional<FileInfo> InfoOf(const FileHandle& file);

// Why a call failed. kDenied: this user may not (a name in another's sticky
// folder, a folder that takes no change).
enum class Outcome { kDone, kExists, kMissing, kLink, kNotRegular, kUnsupported, kDenied, kFailed };

// Opening: never following a link unless asked, never blocking. --------

// A regular file, for reading; kNotRegular for a folder, a FIFO or a
// device, which are never opened to be read.
Outcome OpenForReading(const std::string& path, Links links, FileHandle& file);
// The regular file that is there, for reading and writing it in place.
Outcome OpenForRewriting(const std::string& path, FileHandle& file);
// A file of the program's own that only this user reads and writes (a
// journal), made new where none is (create) or opened only where one is.
Outcome OpenOwnFile(const std::string& path, bool create, FileHandle& file);
// A new file, made only where none is, that others may read (a lock file).
Outcome CreateNewFile(const std::string& path, FileHandle& file);
// A new temporary file for this user alone, made only where none is and
// holding its lock (LockExclusively) from before any other process can
// see it: another save's clean-up never takes it for a leftover.
Outcome CreateLockedFile(const std::string& path, FileHandle& file);

// Reading and writing --------------------------------------------------

// Reads what there is, up to size; -1 on an error.
long ReadSome(const FileHandle& file, char* into, std::size_t size);
// n bytes at an offset, all of them or false.
bool ReadFullyAt(const FileHandle& file, std::uint64_t at, std::size_t n, char* into);
// All of data, across short writes and interruptions: where the file
// stands, at an offset, or at its end.
bool WriteAll(const FileHandle& file, const char* data, std::size_t size);
bool WriteAllAt(const FileHandle& file, std::uint64_t at, const char* data, std::size_t size);
bool AppendAll(const FileHandle& file, const char* data, std::size_t size);
// Cuts or extends the file to size bytes.
bool SetLength(const FileHandle& file, std::uint64_t size);
// The file is on the disk itself: its data and what it is (Flush), or its
// data and what reading it needs (FlushData, quicker).
bool Flush(const FileHandle& file);
bool FlushData(const FileHandle& file);
// Who may read a file of the program's own: everyone (a lock file) or the
// user alone (a journal). Linux sets the mode, which the umask would
// otherwise cut; on Windows the folder's permissions say, which a new file
// takes, and the program's own files are made hidden.
enum class Readers { kEveryone, kUserAlone };
bool SetReaders(const FileHandle& file, Readers readers);

// Names ----------------------------------------------------------------

// A second name for a file, made only where the name is free.
Outcome MakeHardLink(const std::string& existing, const std::string& name);
// A rename that never replaces.
Outcome RenameNoReplace(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Makes a rename in the folder of path durable.
void SyncFolderOf(const std::string& path);

// A new file beside another, open: a save's or a journal's temporary file.
struct TemporaryFile {
  std::string path;
  FileHandle file;
};
// Gives temp's open file the name to, over the file that replaced has open
// and locked; temp.file then stays open on it under its new name, locked as
// it was, and replaced is closed. On failure replaced still holds the old
// file, locked (Windows, which renames no file over one that is open,
// closes it first and then opens and locks it again).
bool MoveOverOpenFile(TemporaryFile& temp, const std::string& to, FileHandle& replaced);
// Removes path where it is one of this user's regular files that no process
// holds the lock of (a temporary file that a killed save left behind).
void RemoveIfUnheld(const std::string& path);

// Locks ----------------------------------------------------------------

enum class LockOutcome { kLocked, kHeld, kFailed };
// A lock that no other open file of it gets while file is open, and that
// goes with the process however it ends (flock, LockFileEx).
LockOutcome LockExclusively(const FileHandle& file);

// Folders --------------------------------------------------------------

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

// The running program and its user -------------------------------------

std::string UserName();
long ProcessId();
// Whether no process of this machine has the id.
bool ProcessIsGone(long pid);
// When the process with the id started, as text that no later process
// with that id gives: "linux/", the boot and the clock ticks since it, or
// "windows/" and the creation time. Empty where it cannot be told.
std::string ProcessStartOf(long pid);
std::string MachineName();
// A write past the file size limit (RLIMIT_FSIZE) then fails as any
// failed write does, rather than ending the program with SIGXFSZ. Called
// once as the program starts.
void FailWritesPastTheSizeLimit();

// A save's own steps (file_io_posix.cpp, file_io_windows.cpp) ---------

// The file a save of a path writes, as the system finds it.
struct SaveTarget {
  // The file itself: links followed (Linux follows them here, by hand, to
  // keep the kernel's rule for sticky folders), a whole path (Windows).
  std::string path;
  // What is there now; nothing where no file has the name.
  std::optional<FileInfo> existing;
  // It must be written where it is: it has other names, or (Windows) it is
  // reached through a link that a replacement would part from it.
  bool inPlaceOnly = false;
  // What a new file takes over from it: the owner, the group and the mode
  // (Linux), the attributes (Windows).
  std::uint32_t owner = 0, group = 0, access = 0;
};
// Nothing where no save may go ahead: no regular file has the name, this
// user may not write the file that has it (a read-only file is not
// replaced, even where the folder would allow it), or it is reached
// through a link this user may not follow (another's in a sticky,
// world-writable folder).
std::optional<SaveTarget> FindSaveTarget(const std::string& path);
// Before a byte is written, the new file takes what it must share with the
// old one: its owner, group and extended attributes, POSIX ACLs among them
// (Linux; false where one cannot be given). Windows' replacement gives
// these itself.
bool TakeOwnership(const SaveTarget& target, const FileHandle& temp);
// Once it is written, what the new file shows: the old file's mode, or the
// usual mode of a new one (Linux), the old file's attributes, or plain and
// no longer hidden (Windows).
bool SetFinalAccess(const SaveTarget& target, const FileHandle& temp);
// The written temporary file takes the target's name: renamed over it while
// still locked (Linux); closed, then put in the old file's place by
// ReplaceFileW, which keeps its identity, or moved to a new name (Windows).
bool ReplaceWithTemporary(TemporaryFile& temp, const SaveTarget& target);
// Whether this process may write a file of size bytes (RLIMIT_FSIZE on
// Linux; Windows has no such limit).
bool FitsFileSizeLimit(std::uint64_t size);
// Takes the room for the first size bytes of a file of oldSize bytes
// before any is written: fallocate, which fills any hole, or zeros written
// past the end where there is none (Linux); the new length where it grows
// (Windows).
bool TakeRoom(const FileHandle& file, std::uint64_t oldSize, std::uint64_t size);

}  // namespace mivona
