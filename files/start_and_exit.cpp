#include "files/start_and_exit.h"

#include <cstdio>
#include <exception>

#include "core/date_field.h"
#include "core/slot_commands.h"
#include "files/history_file.h"
#include "files/memo_path.h"

namespace mivona {
namespace {

bool SaveHistoriesAtExit(MemoPad& pad) {
  if (pad.keepHistoryFile) return true;
  if (SavePhraseHistory(pad)) return true;
  std::fprintf(stderr, "Mivona: could not write %s\n", kHistoryFileName);
  return false;
}

// The journal after the histories were saved for the end: it goes when
// nothing is left that no file holds, and otherwise keeps just that.
void SettleJournal(MemoPad& pad, RecoveryJournal* journal, bool keepMemo) {
  if (!journal) return;
  if (!keepMemo) pad.memo.MarkSaved();
  const bool memoLeft = keepMemo && pad.memo.Unsaved() && !pad.memo.Empty();
  if (!memoLeft && pad.unwrittenPhrases.empty()) {
    journal->Remove();
    return;
  }
  journal->Sync(pad);
}

}  // namespace

void LoadMainWindow(MemoPad& pad, FileBrowser& browser, Clock& clock) {
  pad.allChecked = 1;
  pad.writeLock = 1;
  pad.saveEnabled = false;
  ComposeSelectedPath(pad, browser);
  if (LoadPhraseHistory(pad) == HistoryLoad::kUnreadable) {
    pad.keepHistoryFile = true;
    std::fprintf(stderr,
                 "Mivona: %s cannot be read; the histories start empty and the file is left as it is\n",
                 kHistoryFileName);
  }
  TickClock(pad, clock);
}

void ReportUnreadableHistory(const MemoPad& pad, Dialogs& dialogs) {
  if (!pad.keepHistoryFile) return;
  ReportFailure(dialogs, u"履歴ファイル（Mivona.dat）が読み込めませんでした。終了時にも書き込みません。",
                kIconExclamation, u"読み込みエラー");
}

std::unique_ptr<RecoveryJournal> RecoverLastRun(MemoPad& pad, Dialogs& dialogs,
                                                const std::string& journalPath) {
  RecoveryJournal::Refusal refusal{};
  std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::Open(journalPath, &refusal);
  if (!journal) {
    if (refusal == RecoveryJournal::Refusal::kCannotKeep)
      ReportFailure(dialogs,
                    u"このフォルダには復元用の記録を保存できません。終了前にメモを保存してください。",
                    kIconExclamation, kPlainTitle);
    return nullptr;
  }
  const JournalState& left = journal->Left();
  bool restore = false;
  if (left.memo && !left.memo->empty()) {
    const int answer = dialogs.MessageBox(u"前回の終了時に保存されていないメモ内容があります。復元しますか？",
                                          kStyleYesNo | kIconQuestion, kConfirmTitle);
    // The program or the session ended under the question: nothing of the
    // journal is taken, and it stays as it is for the next start to ask.
    if (answer == kNoAnswer) return nullptr;
    restore = answer == kYes;
  }
  for (const RecordedPhrase& phrase : left.phrases) {
    ApplyToHistory(pad.slot(phrase.slot), phrase);
    pad.unwrittenPhrases.push_back(phrase);
  }
  if (restore) pad.memo.Set(*left.memo);
  journal->Describe(pad);
  return journal;
}

void KeepInJournal(MemoPad& pad, RecoveryJournal* journal) {
  if (journal) journal->Sync(pad);
}

bool RequestExit(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                 const std::function<void()>& closeHelpWindow) {
  if (!Confirm(dialogs, u"Mivonaを終了しますか？")) return false;
  try {
    if (pad.hlp == 1) closeHelpWindow();
    // Unsaved histories stop the exit, so the user hears of it.
    if (SaveHistoriesAtExit(pad)) {
      // The user chose to end: the memo goes with the program.
      SettleJournal(pad, journal, false);
      return true;
    }
  } catch (const std::exception&) {
  }
  ReportFailure(dialogs, u"終了できません。", kIconCritical, kConfirmTitle);
  return false;
}

void CloseMainWindow(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                     const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  const bool saved = SaveHistoriesAtExit(pad);
  SettleJournal(pad, journal, true);
  if (!saved) ReportFailure(dialogs, u"履歴を保存できませんでした。", kIconCritical, kPlainTitle);
}

void EndSession(MemoPad& pad, RecoveryJournal* journal, const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  SaveHistoriesAtExit(pad);
  SettleJournal(pad, journal, true);
}

}  // namespace mivona
