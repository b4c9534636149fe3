#include "files/session.h"

#include "files/start_and_exit.h"

namespace mivona {

Session::Session(MemoPad& pad, Dialogs& dialogs, std::function<void()> closeHelpWindow,
                 std::string stateFolder)
    : pad_(pad),
      dialogs_(dialogs),
      closeHelpWindow_(std::move(closeHelpWindow)),
      stateFolder_(std::move(stateFolder)) {}

Session::~Session() = default;

void Session::Shown() {
  ReportUnreadableHistory(pad_, dialogs_);
  // The program may have been told to end while the box was open.
  if (ending_) return;
  journal_ = RecoverLastRun(pad_, dialogs_, stateFolder_);
  // The run ended under a later question, its histories saved: its journal
  // keeps what the journals offered before brought, as any end leaves it.
  if (ending_) SettleJournal(pad_, journal_.get(), true);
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

void Session::DesktopSessionEnds() {
  if (ending_) return;
  ending_ = true;
  EndSession(pad_, journal_.get(), closeHelpWindow_);
}

}  // namespace mivona
