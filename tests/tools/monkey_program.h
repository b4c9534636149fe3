#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "monkey_scratch.h"
#include "monkey_x11.h"

namespace mivona::monkey {

inline constexpr int kAnswerMs = 60000;  // longer than this without answering a ping is a hang

void Pause(int ms);

// The private X server.
class Xvfb {
 public:
  bool Start(std::string* display, std::string* why);
  bool Alive();
  ~Xvfb();

 private:
  pid_t pid_ = -1;
};

// The program's windows at one moment.
struct Scene {
  std::optional<TopWindow> main, help;
  std::vector<TopWindow> dialogs, popups;
  Window focus = 0;
};

// The program under test on the display: started in the scratch folder,
// inside the sandbox, and watched for its end and for an answer to each
// round of input. A fault found is recorded in *fault.
class ProgramOnDisplay {
 public:
  ProgramOnDisplay(X11& x11, const ScratchFolder& folder, std::string* fault)
      : x11_(x11), folder_(folder), fault_(fault) {}
  // Starts program, its output into the log of start number start, and
  // waits for its main window, the window titled "Mivona" taller than
  // clientHeight.
  bool Start(const std::string& program, const std::string& display, int start, int clientHeight);
  bool Alive();
  // Waits for the program to end by itself within ms; true once it has.
  bool WaitForEnd(int ms);
  Scene Look();
  // Waits until the program has handled everything sent so far. False when
  // it ended (ended()) or stopped answering (a fault is recorded).
  bool Settle();
  // Lets the toolkit's short timers run out first (the 100 ms of a window
  // that lost the focus, a message box's answer, a menu's flash).
  bool SettleAfterTimers();
  // Waits ms for the toolkit's timers to run out.
  void WaitOut(int ms);
  void Kill();

  bool ended() const { return ended_; }
  int status() const { return status_; }  // as waitpid gives it, once ended
  Window main() const { return main_; }
  long waitedMs() const { return waitedMs_; }  // time spent waiting out the toolkit's timers

 private:
  bool MainShown();

  X11& x11_;
  const ScratchFolder& folder_;
  std::string* fault_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  Window main_ = 0;
  long waitedMs_ = 0;
};

// How the program ended, from the status waitpid gave.
std::string DescribeEnd(int status);

}  // namespace mivona::monkey
