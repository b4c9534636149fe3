/*
 * Builds a mount sandbox that leaves one folder writable, and a check that the sandbox holds.
 * EnterSandbox gives the caller a private mount namespace (with a user namespace that maps it to
 * root when it is not root already), bind-mounts the writable folder onto itself, then remounts
 * every other mount point listed in /proc/self/mountinfo read-only while keeping that mount's own
 * flags. SandboxHolds runs EnterSandbox in a forked child, probes writes outside and inside the
 * folder, and sends the first problem back over a pipe; the parent reads to end of file before it
 * reaps the child.
 */
#include "monkey_sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace mivona::monkey {
namespace {

bool WriteFile(const char* path, const std::string& text) {
  // No O_CREAT: the proc files exist already, and a short write counts as failure because a map
  // line must arrive whole.
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Mount points in /proc/self/mountinfo escape spaces and the like as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash needs three characters after it: "a\040b" gives "a b", since stoi reads "040" in
    // base 8 as 32, and i then skips the three digits.
    if (field[i] == '\\' && i + 3 < field.size()) {
      out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<std::string> MountPoints() {
  std::vector<std::string> points;
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    // The mount point is the fifth field, after mount id, parent id, device and root.
    fields >> id >> parent >> device >> root >> point;
    points.push_back(Unescape(point));
  }
  return points;
}

bool Below(const std::string& path, const std::string& folder) {
  // The prefix must end at a '/': with folder "/w/scratch", "/w/scratch/sub" is below it but
  // "/w/scratch2" is not.
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// A remount may add read-only but must keep what the mount had, or a user
// namespace refuses it.
unsigned long KeptFlags(const std::string& point) {
  struct statvfs st {};
  // When statvfs fails, no flags are kept, and the remount asks for read-only alone.
  if (::statvfs(point.c_str(), &st) != 0) return 0;
  unsigned long flags = 0;
  if (st.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (st.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (st.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (st.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (st.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (st.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  return flags;
}

}  // namespace

bool EnterSandbox(const std::string& writable, std::string* why) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // Without root, only the new user namespace gives the right to mount in the new mount namespace.
  if (uid != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      *why = std::string("unshare(user and mount namespace): ") + std::strerror(errno);
      return false;
    }
    // setgroups must be denied before gid_map may be written; its own result is not checked, so
    // the gid_map write decides.
    WriteFile("/proc/self/setgroups", "deny");
    // Maps id 0 inside to the caller's effective id, one id only: uid 1000 writes "0 1000 1".
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      *why = "cannot map the user into its namespace";
      return false;
    }
  } else if (::unshare(CLONE_NEWNS) != 0) {
    *why = std::string("unshare(mount namespace): ") + std::strerror(errno);
    return false;
  }
  // Making the whole tree private keeps the remounts below out of the parent's namespace. The
  // self-bind makes writable a mount point of its own, so its read-write state is kept apart from
  // the mount it lies on.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(writable.c_str(), writable.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    *why = std::string("cannot bind the scratch folder: ") + std::strerror(errno);
    return false;
  }
  // The list is read after the bind, so it holds writable itself, which Below skips along with the
  // mounts under it.
  for (const std::string& point : MountPoints()) {
    if (Below(point, writable)) continue;
    // Kernel file systems that refuse the remount take no files anyway.
    ::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | KeptFlags(point), nullptr);
  }
  // True even when some remounts were refused; SandboxHolds is what shows whether writes are
  // really blocked.
  return true;
}

bool SandboxHolds(const std::string& writable, const std::string& outside, std::string* why) {
  int pipeFds[2];
  // On pipe failure, why is left as it was.
  if (::pipe(pipeFds) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string report;
    if (!EnterSandbox(writable, &report)) {
      report = "sandbox: " + report;
    } else {
      // O_EXCL makes only a newly created file count, and leaves a file of that name that exists
      // already untouched.
      std::vector<std::string> places{"/", "/tmp", "/var/tmp", "/dev", "/dev/shm", "/run", outside};
      if (const char* home = std::getenv("HOME")) places.push_back(home);
      for (const std::string& place : places) {
        const std::string probe = place + "/.mivona-monkey-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
          ::close(fd);
          ::unlink(probe.c_str());
          // The first outside place that takes a file ends the probing; a non-empty report means
          // failure.
          report = "the program could still write in " + place;
          break;
        }
      }
      const std::string inside = writable + "/.mivona-monkey-probe";
      const int fd = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      // A failure inside is reported only when no outside place was found writable first.
      if (fd < 0 && report.empty()) report = "the program could not write in its scratch folder";
      if (fd >= 0) {
        ::close(fd);
        ::unlink(inside.c_str());
      }
    }
    // The exit code mirrors the report: 0 when empty, 1 with a report, 2 when the report cannot be
    // sent.
    if (::write(pipeFds[1], report.data(), report.size()) < 0) _exit(2);
    _exit(report.empty() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  // The parent's write end is closed first, or read would never see end of file after the child
  // exits.
  char buffer[512];
  ssize_t n = 0;
  std::string report;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  *why = report;
  // The verdict comes from the child's exit status; why receives the report either way, empty on
  // success.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace mivona::monkey
