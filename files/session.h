#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/dialogs.h"
#include "core/memo_pad.h"
#include "files/file_system.h"
#include "files/recovery_journal.h"
#include "files/start_and_exit.h"

namespace mivona {

// One run of the program from its main window's first showing to its end:
// what the recovery journal keeps and when, and that the histories are
// saved for the end exactly once, whichever way the run ends. The window
// calls it after each event and at each way out; the rules it follows are
// those of files/start_and_exit.h.
class Session {
 public:
  // The journals are kept in stateFolder, the user's own unless given.
  Session(MemoPad& pad, Dialogs& dialogs, std::function<void()> closeHelpWindow,
          std::string stateFolder = UserStateFolder());
  ~Session();

  // The main window shows for the first time: an unreadable history file is
  // told of, then the last run's journal is taken and offered back.
  void Shown();
  // After each command, and once typing pauses: what changed reaches the
  // journal, flushed to the disk, before the next event is handled.
  void AfterEvent();
  // Whether typing needs keeping at all (there is a journal to keep it in).
  bool KeepsJournal() const { return journal_ != nullptr; }

  // btnExit and meiExit: true when the program is to end now.
  bool RequestExit();
  // The main window closes through its frame.
  void Close();
  // The desktop session ends, or the program was told to end by a signal.
  void DesktopSessionEnds();
  // The histories were saved for the end: nothing saves them again.
  bool Ending() const { return ending_; }

 private:
  MemoPad& pad_;
  Dialogs& dialogs_;
  std::function<void()> closeHelpWindow_;
  std::string stateFolder_;
  std::unique_ptr<RecoveryJournal> journal_;
  bool ending_ = false;
};

}  // namespace mivona
