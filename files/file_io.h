#pragma once

#include <optional>
#include <string>

namespace mivona {

// Paths are handed to the operating system as they stand, in its own encoding
// (UTF-8 on Linux).
std::string PathToNative(const std::u16string& path);

enum class ReadStatus { kOk, kMissing, kNotRegular, kFailed };

struct ReadResult {
  ReadStatus status;
  std::string bytes;  // the whole file when status is kOk
};

// Reads a whole regular file. Anything else (a folder, a FIFO, a device) is
// refused at once without reading, so it can never block.
ReadResult ReadRegularFile(const std::string& path);

// Replaces path with bytes so that the file is always either the old one or
// the new one: writes a uniquely named temporary file beside it, flushes it
// to disk and renames it over. Keeps an existing file's permission bits; a
// new file gets the usual ones. On failure the old file is untouched, the
// temporary file is gone and false is returned.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace mivona
