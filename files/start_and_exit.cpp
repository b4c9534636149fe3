#include "files/start_and_exit.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "core/date_field.h"
#include "core/slot_commands.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/memo_path.h"

namespace mivona {
namespace {

bool SaveHistoriesAtExit(MemoPad& pad, std::optional<LockHolder>* staleHolder = nullptr) {
  if (pad.keepHistoryFile) return true;
  if (SavePhraseHistory(pad, kHistoryFileName, Desk::Real(), staleHolder)) return true;
  std::fprintf(stderr, "Mivona: could not write %s\n", kHistoryFileName);
  return false;
}

void ReportNoJournal(Dialogs& dialogs) {
  ReportFailure(dialogs, u"このフォルダには復元用の記録を保存できません。終了前にメモを保存してください。",
                kIconExclamation, kPlainTitle);
}

// A new journal for the run, describing pad; nothing where none can be made.
std::unique_ptr<RecoveryJournal> TakeNewJournal(MemoPad& pad, const JournalPlace& place) {
  std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::OpenNew(place);
  if (journal) journal->WriteAnew(pad);
  return journal;
}

}  // namespace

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
                                                const std::string& stateFolder) {
  const std::optional<JournalPlace> place = PlaceJournals(stateFolder);
  if (!place) {
    ReportNoJournal(dialogs);
    return nullptr;
  }
  MoveEarlierJournals(*place);
  // Every journal of the folder that no running copy holds is taken at
  // once, so that a copy starting meanwhile offers none of them too. The
  // first is this run's own; the rest are let go at the end, those not
  // offered as they were.
  std::vector<std::unique_ptr<RecoveryJournal>> left;
  const auto keepOwn = [&left] {
    std::unique_ptr<RecoveryJournal> own = std::move(left.front());
    left.clear();
    return own;
  };
  for (const int number : JournalsBeside(place->first)) {
    auto journal = RecoveryJournal::Open(JournalName(place->first, number), place->memoFolder, nullptr,
                                         RecoveryJournal::Taking::kExistingOnly);
    if (!journal) continue;
    if (journal->HeldWhenOpened().folder == place->memoFolder) {
      left.push_back(std::move(journal));
    } else if (journal->HeldWhenOpened().folder.empty()) {
      // Made and not written yet, by a run killed at once or by a copy
      // starting this moment (which then makes another): it holds nothing.
      journal->Remove();
    }
    // Another folder's, whose path gave the same name, is left to it.
  }
  if (left.empty()) {
    if (auto made = TakeNewJournal(pad, *place)) return made;
    ReportNoJournal(dialogs);
    return nullptr;
  }

  RecoveryJournal& own = *left.front();
  std::u16string restored;
  bool taken = false;  // what a journal held is in pad
  for (std::unique_ptr<RecoveryJournal>& journal : left) {
    const JournalState& state = journal->HeldWhenOpened();
    bool restore = false;
    if (state.memo && !state.memo->empty()) {
      const int answer = dialogs.ShowBox(u"前回の終了時に保存されていないメモ内容があります。復元しますか？",
                                         kStyleYesNo | kIconQuestion, kConfirmTitle);
      // The program or the session ended under the question: nothing more
      // is taken, and what is left stays as it is for the next start to
      // ask.
      if (answer == kNoAnswer) {
        if (taken) return keepOwn();
        left.clear();
        return nullptr;
      }
      restore = answer == kYes;
    }
    for (const RecordedPhrase& phrase : state.phrases) {
      ApplyToHistory(pad.slot(phrase.slot), phrase, pad.historyKeeps);
      pad.unwrittenPhrases.push_back(phrase);
    }
    if (restore) {
      // No answer drops what an earlier one brought back.
      if (!restored.empty()) restored += u"\r\n";
      restored += *state.memo;
      pad.memo.Set(restored);
    }
    taken = true;
    // Another run's journal goes only once this run's holds what it held.
    if (own.WriteAnew(pad) && journal.get() != &own) journal->Remove();
  }
  return keepOwn();
}

void KeepInJournal(MemoPad& pad, RecoveryJournal* journal) {
  if (journal) journal->Sync(pad);
}

bool RequestExit(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                 const std::function<void()>& closeHelpWindow) {
  if (!Confirm(dialogs, u"Mivonaを終了しますか？")) return false;
  std::optional<LockHolder> staleHolder;
  try {
    if (pad.hlp == 1) closeHelpWindow();
    // Unsaved histories stop the exit, so the user hears of it.
    if (SaveHistoriesAtExit(pad, &staleHolder)) {
      // The user chose to end: the memo goes with the program.
      SettleJournal(pad, journal, false);
      return true;
    }
  } catch (const std::exception&) {
  }
  ReportFailure(dialogs, WithStaleLockLine(u"終了できません。", staleHolder), kIconCritical, kConfirmTitle);
  return false;
}

void CloseMainWindow(MemoPad& pad, Dialogs& dialogs, RecoveryJournal* journal,
                     const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  std::optional<LockHolder> staleHolder;
  const bool saved = SaveHistoriesAtExit(pad, &staleHolder);
  SettleJournal(pad, journal, true);
  if (!saved)
    ReportFailure(dialogs, WithStaleLockLine(u"履歴を保存できませんでした。", staleHolder), kIconCritical,
                  kPlainTitle);
}

void EndSession(MemoPad& pad, RecoveryJournal* journal, const std::function<void()>& closeHelpWindow) {
  if (pad.hlp == 1) closeHelpWindow();
  SaveHistoriesAtExit(pad);
  SettleJournal(pad, journal, true);
}

}  // namespace mivona
