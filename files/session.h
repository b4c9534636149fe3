#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/memo_file.h"
#include "files/recovery_journal.h"

namespace mivona {

// One run of the program, from its main window's load to its end: the
// histories read at the start and saved for the end exactly once, whichever
// way the run ends; the memo files as this run read and wrote them; and
// what the recovery journal keeps, and when. The window calls it at its
// load, after each event and at each way out.
class Session {
 public:
  // The histories are "Mivona.dat" in the current folder; the journals are
  // kept in stateFolder, the user's own unless given.
  Session(MemoPad& pad, Dialogs& dialogs, std::string stateFolder = UserStateFolder());
  ~Session();

  // The main window's load (LoadMainWindow): start values, the memo path
  // of the file lists, the histories (a file there that cannot be read
  // leaves the lists empty and is never written over), the date. How the
  // histories were read.
  HistoryLoad Start(FileBrowser& browser, Clock& clock);
  // The main window shows for the first time: an unreadable history file is
  // told of, then the last runs' journals are taken and offered back (see
  // RecoverLastRuns).
  void Shown();
  // After each command, and once typing pauses: what changed reaches the
  // journal, flushed to the disk, before the next event is handled.
  void AfterEvent();
  // Whether typing needs keeping at all (there is a journal to keep it in).
  bool KeepsJournal() const { return journal_ != nullptr; }

  // btnExit and meiExit (RequestExit): after asking, saves the histories.
  // kEnding when the program is to end now; the journal then goes, unless
  // phrases it holds could not be written. Histories that cannot be
  // written stop the exit, and the user is told (kFailed): the user chose
  // to end all the same, and the window closes its help window then too.
  enum class Exit { kCancelled, kEnding, kFailed };
  Exit RequestExit();
  // Closing the main window through its frame (CloseMainWindow): the same
  // without asking. The close cannot be cancelled: histories that cannot be
  // written are reported and the window closes all the same. The journal
  // keeps a memo that holds unsaved text, for the next start to offer; with
  // nothing left it goes.
  void CloseMainWindow();
  // The desktop session ends (the session manager's end, or SIGTERM, SIGHUP
  // or SIGINT): as closing through the frame, but with nobody there to
  // answer a box a failure goes to standard error only.
  void DesktopSessionEnds();
  // The histories were saved for the end: nothing saves them again.
  bool Ending() const { return ending_; }

  // Each memo file as this run last opened or saved it.
  MemoStamps& memoStamps() { return memoStamps_; }

 private:
  // Finds the journals of the current folder in the state folder (see
  // PlaceJournals), the earlier version's moved there first
  // (MoveEarlierJournals), takes this run's recovery journal, the first of
  // them that no running copy holds (see RecoveryJournal::Open), and gives
  // back what each journal left by a run that is gone holds, one after
  // another in their order. Their phrases are recorded again and their
  // removals made again, in order, as messages and the user made them;
  // memo text each kept is offered with a question, and put back on Yes,
  // after what was put back before it and a line end. Each journal offered
  // is then taken into this run's, which describes the run from then on,
  // and goes. A question that gets no answer (the program ends under it)
  // takes nothing more: that journal and those not yet offered stay as they
  // were, and the run keeps a journal only when something was taken before.
  // When no journal can be kept at all, the user is told so, and the run
  // goes on without one.
  std::unique_ptr<RecoveryJournal> RecoverLastRuns();
  // The histories saved for the end, unless the file could not be read at
  // the start; false when they could not be written.
  bool SaveHistoriesForTheEnd(std::optional<LockHolder>* staleHolder);
  // The journal once the histories were saved for the end: it goes when
  // nothing is left that no file holds, and otherwise keeps just that (the
  // memo too when keepMemo).
  void SettleJournal(bool keepMemo);

  MemoPad& pad_;
  Dialogs& dialogs_;
  std::string stateFolder_;
  HistoryFile history_;
  MemoStamps memoStamps_;
  std::unique_ptr<RecoveryJournal> journal_;
  bool ending_ = false;
};

}  // namespace mivona
