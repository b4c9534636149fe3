#pragma once

#include <functional>
#include <memory>
#include <string>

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

// Once the main window shows, after the histories were loaded: takes this
// folder's recovery journal and gives back what the last run left in it.
// Its phrases are recorded again and its removals made again, in order, as
// messages and the user made them; memo text it kept is offered with a
// question, and put back on Yes. From then on the journal describes this
// run. A question that gets no answer (the program ends under it) takes
// nothing and leaves the journal as it was, and the run keeps none. A
// second copy of the program in the same folder gets no journal: it neither
// restores nor writes one. When no journal can be kept in the folder at
// all, the user is told so, and the run goes on without one.
std::unique_ptr<RecoveryJournal> RecoverLastRun(MemoPad& pad, Dialogs& dialogs,
                                                const std::string& journalPath = kJournalFileName);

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

// The end of the desktop session (the session manager's end, or SIGTERM,
// SIGHUP or SIGINT): as closing through the frame, but with nobody there to
// answer a box a failure goes to standard error only.
void EndSession(MemoPad& pad, RecoveryJournal* journal, const std::function<void()>& closeHelpWindow);

}  // namespace mivona
