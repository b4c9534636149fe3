#pragma once

#include <filesystem>
#include <string>

// What the benchmarks do the way each system does it: system_posix.cpp,
// system_windows.cpp.
namespace mivona::bench {

// The system's own code page 932 converter run as a program over file, as
// a user would run it, writing to out: glibc's iconv on Linux; on Windows
// cp932_convert (bench/cp932_convert_windows.cpp), which converts with
// Windows' own MultiByteToWideChar and WideCharToMultiByte. from and to
// are "CP932" or "UTF-16LE"; an empty out discards what it writes (the null
// device). Returns the program's wall time.
double ConvertMs(const std::string& from, const std::string& to, const std::filesystem::path& file,
                 const std::filesystem::path& out);

// What the flush of a file just written takes: bytes are written to path,
// then the file is flushed to the disk, and its folder where the system
// flushes folders. Returns the time of the flush alone.
double FlushMs(const std::filesystem::path& path, const std::string& bytes);

// Flushes a file that a baseline wrote, so that its pages are not left to be
// written during the next measurement.
void Settle(const std::filesystem::path& path);

}  // namespace mivona::bench
