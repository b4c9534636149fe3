// Starts programs and waits for their windows on the X display. Kept apart
// from the Qt code: Xlib's macros clash with Qt's names.
#include "start_process.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace mivona::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

// Process start to its window mapped on the display; the peak resident size
// read while it runs. With idleSeconds, also the CPU share used while idle.
namespace {

long ProcField(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(content.substr(content.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

Started StartAndWait(const std::string& program, const fs::path& folder, int minWidth, int idleSeconds,
                     const std::vector<std::string>& arguments) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("no X display");
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Clock::now();
  posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  fs::current_path(old);

  Started started;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width >= minWidth) {
      started.width = attributes.width;
      started.height = attributes.height;
      break;
    }
  }
  started.ms = Ms(Clock::now() - start);
  if (idleSeconds > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    started.idleCpu = (CpuSeconds(pid) - before) / idleSeconds;
  }
  // The peak by the time the window has been drawn, fonts and all.
  if (idleSeconds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  started.peakKb = static_cast<double>(ProcField(pid, "VmHWM:"));
  started.rssKb = static_cast<double>(ProcField(pid, "VmRSS:"));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
  XCloseDisplay(display);
  return started;
}

}  // namespace mivona::bench
