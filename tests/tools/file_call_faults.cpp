// Preloaded (LD_PRELOAD) into a process, gives its file calls the faults a
// file server or a disk may give:
// - MIVONA_SLOW_FILE_CALLS_MS=N: each call that opens, reads, writes, looks
//   at, links, renames, locks or removes a file takes N milliseconds longer,
//   as on a file server far away;
// - MIVONA_FAIL_WRITE_AT=N: once N bytes have been written to regular files
//   (by write or pwrite), the write that would pass them writes up to them,
//   and the next write fails with EIO; later writes go through, as after a
//   passing disk error.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atol(value) : -1L;
}

void Slow() {
  static const long ms = Setting("MIVONA_SLOW_FILE_CALLS_MS");
  if (ms <= 0) return;
  timespec time{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&time, &time) != 0) {
  }
}

template <typename Function>
Function* Next(Function*, const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// The mode that open and openat take when they make a file.
mode_t ModeOf(int flags, va_list& arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// How much of size a write to fd may write before the failure; -1 when it
// is the write that fails.
long Allowed(int fd, size_t size) {
  static const long failAt = Setting("MIVONA_FAIL_WRITE_AT");
  static long written = 0;
  static bool failed = false;
  struct stat st {};
  static auto* realFstat = Next(static_cast<int (*)(int, struct stat*)>(nullptr), "fstat");
  if (failAt < 0 || failed || realFstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return static_cast<long>(size);
  if (written >= failAt) {
    failed = true;
    return -1;
  }
  const long allowed =
      written + static_cast<long>(size) > failAt ? failAt - written : static_cast<long>(size);
  written += allowed;
  return allowed;
}

// A write of size bytes to fd through write, slowed, and cut short or
// failed where MIVONA_FAIL_WRITE_AT says.
template <typename Write>
ssize_t Written(int fd, size_t size, const Write& write) {
  Slow();
  const long allowed = Allowed(fd, size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  return write(static_cast<size_t>(allowed));
}

}  // namespace

#define MIVONA_SLOWED(result, name, parameters, arguments)                       \
  result name parameters {                                                       \
    static auto* next = Next(static_cast<result(*) parameters>(nullptr), #name); \
    Slow();                                                                      \
    return next arguments;                                                       \
  }

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  static auto* next = Next(static_cast<int (*)(const char*, int, ...)>(nullptr), "open");
  Slow();
  return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  static auto* next = Next(static_cast<int (*)(int, const char*, int, ...)>(nullptr), "openat");
  Slow();
  return next(folder, path, flags, mode);
}

ssize_t write(int fd, const void* from, size_t size) {
  static auto* next = Next(static_cast<ssize_t (*)(int, const void*, size_t)>(nullptr), "write");
  return Written(fd, size, [&](size_t allowed) { return next(fd, from, allowed); });
}

ssize_t pwrite(int fd, const void* from, size_t size, off_t at) {
  static auto* next = Next(static_cast<ssize_t (*)(int, const void*, size_t, off_t)>(nullptr), "pwrite");
  return Written(fd, size, [&](size_t allowed) { return next(fd, from, allowed, at); });
}

MIVONA_SLOWED(ssize_t, read, (int fd, void* into, size_t size), (fd, into, size))
MIVONA_SLOWED(ssize_t, pread, (int fd, void* into, size_t size, off_t at), (fd, into, size, at))
MIVONA_SLOWED(int, stat, (const char* path, struct stat* st), (path, st))
MIVONA_SLOWED(int, lstat, (const char* path, struct stat* st), (path, st))
MIVONA_SLOWED(int, fstat, (int fd, struct stat* st), (fd, st))
MIVONA_SLOWED(int, fstatat, (int folder, const char* path, struct stat* st, int flags),
              (folder, path, st, flags))
MIVONA_SLOWED(int, link, (const char* from, const char* to), (from, to))
MIVONA_SLOWED(int, linkat, (int fromFolder, const char* from, int toFolder, const char* to, int flags),
              (fromFolder, from, toFolder, to, flags))
MIVONA_SLOWED(int, rename, (const char* from, const char* to), (from, to))
MIVONA_SLOWED(int, renameat2,
              (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags),
              (fromFolder, from, toFolder, to, flags))
MIVONA_SLOWED(int, unlink, (const char* path), (path))
MIVONA_SLOWED(int, unlinkat, (int folder, const char* path, int flags), (folder, path, flags))
MIVONA_SLOWED(int, flock, (int fd, int operation), (fd, operation))
MIVONA_SLOWED(int, fchmod, (int fd, mode_t mode), (fd, mode))
MIVONA_SLOWED(int, fsync, (int fd), (fd))
MIVONA_SLOWED(int, fdatasync, (int fd), (fd))
}
