#include "files/session.h"

#include "files/start_and_exit.h"

namespace mivona {

Session::Session(MemoPad& pad, Dialogs& dialogs, std::function<void()> closeHelpWindow,
                 std::string journalPath, LockSurroundings& surroundings)
    : pad_(pad),
      dialogs_(dialogs),
      closeHelpWindow_(std::move(closeHelpWindow)),
      journalPath_(std::move(journalPath)),
      surroundings_(surroundings) {}

Session::~Session() = default;

void Session::Shown() {
  ReportUnreadableHistory(pad_, dialogs_);
  // The program may have been told to end while the box was open.
  if (ending_) return;
  journal_ = RecoverLastRun(pad_, dialogs_, journalPath_, surroundings_, &offering_);
  // The run ended under a later question, its histories saved: its journal
  // keeps what the journals offered before brought, as any end leaves it.
  if (ending_) SettleJournal(pad_, journal_.get(), true);
}

void Session::Tick() {
  // The clock ticks under a question too, while journals are offered.
  for (const std::unique_ptr<RecoveryJournal>& offered : offering_)
    if (offered) offered->KeepHold();
  if (ending_ || !journal_ || journal_->KeepHold()) return;
  journal_ = TakeNewJournal(pad_, journalPath_, surroundings_);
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
