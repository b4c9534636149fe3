#include "files/start_and_exit.h"

#include <exception>
#include <iostream>

#include "core/date_field.h"
#include "files/history_file.h"
#include "files/memo_path.h"

namespace mivona {
namespace {

bool SaveHistoriesAtExit(MemoPad& pad) {
  if (pad.keepHistoryFile) return true;
  if (SavePhraseHistory(pad)) return true;
  std::cerr << "Mivona: could not write " << kHistoryFileName << "\n";
  return false;
}

}  // namespace

void LoadMainWindow(MemoPad& pad, FileBrowser& browser, Clock& clock) {
  pad.allChecked = 1;
  pad.writeLock = 1;
  pad.saveEnabled = false;
  ComposeSelectedPath(pad, browser);
  if (LoadPhraseHistory(pad) == HistoryLoad::kUnreadable) {
    pad.keepHistoryFile = true;
    std::cerr << "Mivona: " << kHistoryFileName
              << " cannot be read; the histories start empty and the file is left as it is\n";
  }
  TickClock(pad, clock);
}

void ReportUnreadableHistory(const MemoPad& pad, Dialogs& dialogs) {
  if (!pad.keepHistoryFile) return;
  ReportFailure(dialogs, u"履歴ファイル（Mivona.dat）が読み込めませんでした。終了時にも書き込みません。",
                kIconExclamation, u"読み込みエラー");
}

bool RequestExit(MemoPad& pad, Dialogs& dialogs, const std::function<void()>& closeHelpWindow) {
  if (!Confirm(dialogs, u"Mivonaを終了しますか？")) return false;
  try {
    if (pad.hlp == 1) closeHelpWindow();
    // Unsaved histories stop the exit, so the user hears of it.
    if (SaveHistoriesAtExit(pad)) return true;
  } catch (const std::exception&) {
  }
  ReportFailure(dialogs, u"終了できません。", kIconCritical, kConfirmTitle);
  return false;
}

void CloseMainWindow(MemoPad& pad, Dialogs& dialogs, const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  if (!SaveHistoriesAtExit(pad))
    ReportFailure(dialogs, u"履歴を保存できませんでした。", kIconCritical, kPlainTitle);
}

void EndSession(MemoPad& pad, const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  SaveHistoriesAtExit(pad);
}

}  // namespace mivona
