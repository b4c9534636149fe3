#pragma once

#include <functional>

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"

namespace mivona {

// The main window's Load: start values, the memo path, the histories, the date.
void LoadMainWindow(MemoPad& pad, FileBrowser& browser, Clock& clock);

// Once the main window shows: a history file that exists but could not be
// read is left as it is, and the user is told so.
void ReportUnreadableHistory(const MemoPad& pad, Dialogs& dialogs);

// btnExit and meiExit: after asking, closes the help window if it was opened
// and saves the histories. True when the program is to end now.
bool RequestExit(MemoPad& pad, Dialogs& dialogs, const std::function<void()>& closeHelpWindow);

// Closing the main window through its frame: the same without asking. The
// close cannot be cancelled: histories that cannot be written are reported
// and the window closes all the same.
void CloseMainWindow(MemoPad& pad, Dialogs& dialogs, const std::function<void()>& closeHelpWindow);

// The end of the desktop session (the session manager's end, or SIGTERM,
// SIGHUP or SIGINT): as closing through the frame, but with nobody there to
// answer a box a failure goes to standard error only.
void EndSession(MemoPad& pad, const std::function<void()>& closeHelpWindow);

}  // namespace mivona
