#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/posix_fd.h"

namespace mivona {

enum class ReadStatus { kOk, kMissing, kNotRegular, kFailed };

struct ReadResult {
  ReadStatus status;
  std::string bytes;  // the whole file when status is kOk
};

// Reads a whole regular file. Anything else (a folder, a FIFO, a device) is
// refused at once without reading, so it can never block.
ReadResult ReadRegularFile(const std::string& path);

// The same, handing the file on in pieces as they are read, so that it is
// never held whole; onStart gets the file's size first. kFailed when a read
// failed part-way, after some pieces were handed on.
ReadStatus ReadRegularFileInPieces(const std::string& path, const std::function<void(std::size_t)>& onStart,
                                   const std::function<void(std::string_view)>& onPiece);

// Reads an open file from where it stands to its end, handing on the pieces
// as they are read; false when a read failed part-way.
bool ReadToEnd(int fd, const std::function<void(std::string_view)>& onPiece);

// Saves bytes as the file at path, so that it stays the same file to
// everything that knew it:
// - a plain file is replaced whole or not at all: a hidden temporary file
//   beside it is written, flushed and renamed over it, with the old file's
//   mode, owner and group; a new file gets the usual mode;
// - a symbolic link is followed: the file it names is saved, the link stays;
// - a file with other hard links, one whose owner or group a new file could
//   not take, or one in a folder that takes no new file is rewritten in
//   place (written, cut to its new length and flushed).
// Temporary files that an earlier, killed save of the same file left behind
// are removed. On failure false is returned and no temporary file remains.
bool SaveFile(const std::string& path, const std::string& bytes);

// A new temporary file beside path, with the hidden name that saves give
// theirs, opened for writing with flags added and locked while fd is open.
struct TemporaryFile {
  std::string path;
  Fd fd;
};
std::optional<TemporaryFile> MakeTemporaryFileBeside(const std::string& path, int flags = 0);

// Removes the temporary files of path that killed writes left behind. A
// write holds the lock on its temporary file while it runs, so one that is
// running in another process is never taken for a leftover.
void RemoveLeftovers(const std::string& path);

// Makes a rename in the folder of path durable.
void SyncFolderOf(const std::string& path);

}  // namespace mivona
