#pragma once

#include <functional>

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_pad.h"

namespace mivona {

// The main window's Load: start values, the memo path, the histories, the date.
void LoadMainWindow(MemoPad& pad, FileBrowser& browser, Clock& clock);

// btnExit and meiExit: after asking, closes the help window if it was opened
// and saves the histories. True when the program is to end now.
bool RequestExit(MemoPad& pad, Dialogs& dialogs, const std::function<void()>& closeHelpWindow);

// Closing the main window through its frame: the same without asking.
void CloseMainWindow(MemoPad& pad, const std::function<void()>& closeHelpWindow);

}  // namespace mivona
