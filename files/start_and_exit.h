#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"
#include "files/recovery_journal.h"

namespace mivona {

// The main window's Load: start values, the memo path, the histories, the date.
void LoadMainWindow(MemoPad& pad, FileBrowser& browser, Clock& clock);

// Once the main window shows: a history file that exists but could not be
// read is left as it is, and the user is told so.
void ReportUnreadableHistory(const MemoPad& pad, Dialogs& dialogs);

// Once the main window shows, after the histories were loaded: finds the
// journals of the current folder in stateFolder (see PlaceJournals), the
// earlier version's moved there first (MoveEarlierJournals), takes this
// run's recovery journal, the first of them that no running copy holds
// (see RecoveryJournal::Open), and gives back what each journal left by a
// run that is gone holds, one after another in their order. Their phrases
// are recorded again and their removals made again, in order, as messages
// and the user made them; memo text each kept is offered with a question,
// and put back on Yes, after what was put back before it and a line end.
// Each journal offered is then taken into this run's, which describes the
// run from then on, and goes. A question that gets no answer (the program
// ends under it) takes nothing more: that journal and those not yet offered
// stay as they were, and the run keeps a journal only when something was
// taken before. When no journal can be kept at all, the user is told so,
// and the run goes on without one.
std::unique_ptr<RecoveryJournal> RecoverLastRun(MemoPad& pad, Dialogs& dialogs,
                                                const std::string& stateFolder);

// After a command or a pause in typing: the journal takes what changed,
// and flushes it to the disk.
void KeepInJournal(MemoPad& pad, RecoveryJournal* journal);

// btnExit and meiExit: after asking, closes the help window if it was opened
// and saves the histories. True when the program is to end now; the journal
// then goes, unless phrases it holds could not be written.
bool RequestExit(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                 const std::function<void()>& closeHelpWindow);

// Closing the main window through its frame: the same without asking. The
// close cannot be cancelled: histories that cannot be written are reported
// and the window closes all the same. The journal keeps a memo that holds
// unsaved text, for the next start to offer; with nothing left it goes.
void CloseMainWindow(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                     const std::function<void()>& closeHelpWindow);

// The journal once the histories were saved for the end: it goes when
// nothing is left that no file holds, and otherwise keeps just that (the
// memo too when keepMemo).
void SettleJournal(MemoPad& pad, RecoveryJournal* journal, bool keepMemo);

// The end of the desktop session (the session manager's end, or SIGTERM,
// SIGHUP or SIGINT): as closing through the frame, but with nobody there to
// answer a box a failure goes to standard error only.
void EndSession(MemoPad& pad, RecoveryJournal* journal, const std::function<void()>& closeHelpWindow);

}  // namespace mivona
