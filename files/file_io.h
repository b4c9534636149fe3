#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

// Reading and saving whole files, as every file of the program is read and
// written: the steps are here, once, and each system's calls are behind
// files/file_system.h.

namespace mivona {

enum class ReadStatus { kOk, kMissing, kNotRegular, kFailed };

struct ReadResult {
  ReadStatus status;
  std::string bytes;  // the whole file when status is kOk
  FileInfo stamp;     // the file that was read, when status is kOk
};

// Reads a whole regular file. Anything else (a folder, a FIFO, a device) is
// refused at once without reading, so it can never block.
ReadResult ReadRegularFile(const std::string& path);

// The same, handing the file on in pieces as they are read, so that it is
// never held whole; onStart gets the file's size first, and stamp, when
// given, the file that is read. kFailed when a read failed part-way, after
// some pieces were handed on.
ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece,
                                   FileInfo* stamp = nullptr);  // set before onStart

// The file path names now, links followed; no file when there is none.
FileInfo StampOf(const std::string& path);

// Saves bytes as the file at path, so that it stays the same file to
// everything that knew it:
// - an existing file is saved only where this user may open it for writing
//   (a read-only file is not replaced, even where the folder would allow it);
// - a plain file is replaced whole or not at all: a hidden temporary file
//   beside it is written, flushed and put in its place, with the old file's
//   owner, group, mode and extended attributes (POSIX ACLs among them) on
//   Linux and its identity and attributes on Windows; a new file gets the
//   usual mode;
// - a symbolic link is followed: the file it names is saved, the link stays.
//   In a sticky, world-writable folder only the user's own links and those
//   of the folder's owner are followed, as the kernel would; another's
//   link fails the save;
// - a file with other hard links, one whose owner, group or attributes a
//   new file could not take, or one in a folder that takes no new file is
//   rewritten in place. Before any old byte changes the new text is known
//   to fit, whether the file grows, shrinks or keeps its size: its whole
//   length within the file size limit, its room taken on the disk. It is
//   then written, cut to its new length and flushed; a write that fails
//   all the same puts the old bytes back before the save fails, so the
//   file holds the whole old text or the whole new one. A file this user
//   may write but not read is not rewritten in place.
// Temporary files that an earlier, killed save of the same file left behind
// are removed. On failure false is returned and no temporary file remains.
bool SaveFile(const std::string& path, const std::string& bytes);

// A new temporary file beside path, with the hidden name that saves give
// theirs, open for writing and locked from before it has its name until it
// is closed. The name fits wherever path's name fits: that of a long name
// is shortened in its middle.
std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path);

// Removes the temporary files of path that killed writes of this user left
// behind; other users' files stay. A write holds the lock on its temporary
// file while it runs, so one that is running in another process is never
// taken for a leftover.
void RemoveLeftovers(const std::string& path);

// The hidden name beside path of the program's own file of path with the
// given tail (up to six characters): ".name.mivona-tail" in path's folder,
// shortened like a temporary file's so that it fits wherever path's name
// fits. A tail of six letters and digits is a temporary file's.
std::string OwnNameBeside(const std::string& path, const std::string& tail);
// Six random letters and digits.
std::string RandomNamePart();

}  // namespace mivona
