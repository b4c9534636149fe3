#include "files/session.h"

#include "files/start_and_exit.h"

namespace mivona {

Session::Session(MemoPad& pad, Dialogs& dialogs, std::function<void()> closeHelpWindow,
                 std::string journalPath)
    : pad_(pad),
      dialogs_(dialogs),
      closeHelpWindow_(std::move(closeHelpWindow)),
      journalPath_(std::move(journalPath)) {}

Session::~Session() = default;

void Session::Shown() {
  ReportUnreadableHistory(pad_, dialogs_);
  // The program may have been told to end while the box was open.
  if (!ending_) journal_ = RecoverLastRun(pad_, dialogs_, journalPath_);
}

void Session::AfterEvent() {
  if (!ending_) KeepInJournal(pad_, journal_.get());
}

bool Session::RequestExit() {
  if (ending_ || !mivona::RequestExit(pad_, dialogs_, journal_.get(), closeHelpWindow_)) return false;
  ending_ = true;
  return true;
}

void Session::Close() {
  if (ending_) return;
  ending_ = true;
  CloseMainWindow(pad_, dialogs_, journal_.get(), closeHelpWindow_);
}

void Session::SessionEnds() {
  if (ending_) return;
  ending_ = true;
  EndSession(pad_, journal_.get(), closeHelpWindow_);
}

}  // namespace mivona
