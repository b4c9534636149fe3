/*
 * Runs an Xvfb server and the program under test on it, and watches the program through an X
 * connection until it ends or stops answering. Xvfb::Start yields a display name of the form ":N",
 * the form ProgramOnDisplay::Start exports as DISPLAY. Start then waits for the main window, Look
 * sorts the top windows into a Scene, and Settle confirms by pinging that queued input has been
 * handled. Alive reaps the child without blocking and keeps its status for DescribeEnd. Settle
 * returns false without a fault once the program has ended, and sets fault_ when it hangs or
 * closes its window without ending.
 */
#include "monkey_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "monkey_sandbox.h"

namespace mivona::monkey {
namespace {

const char kHelpTitle[] = "ﾍﾙﾌﾟ";

}  // namespace

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Xvfb::Start(std::string* display, std::string* why) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(fds[1], 3);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the display number it chose, then a newline, to fd 3, so "1\n" gives ":1". The
  // parent's write end is closed first, so an Xvfb that fails to exec yields end of file and an
  // empty number instead of a blocked read.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start";
    return false;
  }
  *display = ":" + number;
  return true;
}

// Once the server has been reaped, waitpid fails and this reports it as dead.
bool Xvfb::Alive() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool ProgramOnDisplay::Start(const std::string& program, const std::string& display, int start,
                             int clientHeight) {
  // Reset so that a later Start on the same object looks for a new main window and a new end.
  ended_ = false;
  main_ = 0;
  const std::string log = folder_.LogOf(start).string();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The program goes when the driver goes, however it goes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::string why;
    if (!EnterSandbox(folder_.scratch().string(), &why)) {
      std::fprintf(stderr, "sandbox: %s\n", why.c_str());
      // Exit 125 marks a sandbox or chdir failure, apart from 127 for a failed exec; DescribeEnd
      // reports either one as an exit status.
      _exit(125);
    }
    if (::chdir(folder_.scratch().c_str()) != 0) _exit(125);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_.work() / "run").c_str(), 1);
    // Its recovery journals in a hidden folder of the scratch folder, where
    // it may write.
    ::setenv("XDG_STATE_HOME", (folder_.scratch() / ".state").c_str(), 1);
    // No printer is ever reached: printing fails and says so.
    ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The main window shows about 1.5 s after the start.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (std::chrono::steady_clock::now() < end) {
    x11_.Pump();
    if (!Alive()) {
      *fault_ = "the program ended before its main window showed";
      return false;
    }
    for (const TopWindow& w : x11_.TopWindows())
      if (!w.popup && w.title == "Mivona" && w.height > clientHeight) main_ = w.id;
    if (main_) return true;
    Pause(20);
  }
  *fault_ = "the main window did not show within " + std::to_string(kAnswerMs / 1000) + " s";
  return false;
}

bool ProgramOnDisplay::Alive() {
  if (pid_ <= 0) return false;
  // Any nonzero result, an error included, counts as ended; status_ then holds the value that
  // DescribeEnd decodes.
  const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
  if (r == 0) return true;
  pid_ = -1;
  ended_ = true;
  return false;
}

bool ProgramOnDisplay::WaitForEnd(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    x11_.Pump();
    if (!Alive()) return true;
    Pause(5);
  }
  return false;
}

Scene ProgramOnDisplay::Look() {
  Scene scene;
  for (const TopWindow& w : x11_.TopWindows()) {
    // Popups are checked first, so a popup is never taken as main, help or dialog. A non-popup
    // whose title equals kHelpTitle becomes scene.help.
    if (w.popup)
      scene.popups.push_back(w);
    else if (w.id == main_)
      scene.main = w;
    else if (w.title == kHelpTitle)
      scene.help = w;
    else
      scene.dialogs.push_back(w);
  }
  scene.focus = x11_.Focus();
  return scene;
}

bool ProgramOnDisplay::Settle() {
  x11_.Sync();
  // Twice: the first answer may come before the input ahead of it reached
  // the widgets.
  for (int round = 0; round < 3; ++round) {
    if (!Alive()) return false;
    if (!MainShown()) {
      // The window went away: the program is ending.
      if (WaitForEnd(kAnswerMs)) return false;
      *fault_ = "the main window closed but the program did not end within " +
                std::to_string(kAnswerMs / 1000) + " s";
      return false;
    }
    // The predicate lets Ping give up as soon as the program ends; because it calls Alive, it also
    // sets ended_.
    if (!x11_.Ping(main_, kAnswerMs, [this] { return !Alive(); })) {
      if (ended_) return false;
      // The window may have gone between looking and pinging.
      if (WaitForEnd(2000)) return false;
      if (!MainShown() && WaitForEnd(kAnswerMs)) return false;
      *fault_ = "the program did not answer for " + std::to_string(kAnswerMs / 1000) + " s";
      return false;
    }
    // No pause follows the last round.
    if (round < 2) Pause(2);
  }
  return true;
}

bool ProgramOnDisplay::SettleAfterTimers() {
  WaitOut(120);
  return Settle();
}

void ProgramOnDisplay::WaitOut(int ms) {
  // waitedMs_ sums these deliberate waits.
  waitedMs_ += ms;
  Pause(ms);
}

bool ProgramOnDisplay::MainShown() {
  for (const TopWindow& w : x11_.TopWindows())
    if (w.id == main_) return true;
  return false;
}

void ProgramOnDisplay::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string DescribeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // For example, a status from signal 9 gives "the program was killed by signal 9" followed by
    // strsignal's name for it in parentheses.
    return "the program was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return "the program ended with exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace mivona::monkey
