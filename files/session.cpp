#include "files/session.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "core/date_field.h"
#include "core/slot_commands.h"
#include "files/memo_path.h"

namespace mivona {
namespace {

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

Session::Session(MemoPad& pad, Dialogs& dialogs, std::string stateFolder)
    : pad_(pad), dialogs_(dialogs), stateFolder_(std::move(stateFolder)) {}

Session::~Session() = default;

HistoryLoad Session::Start(FileBrowser& browser, Clock& clock) {
  pad_.allChecked = 1;
  pad_.writeLock = 1;
  pad_.saveEnabled = false;
  ComposeSelectedPath(pad_, browser);
  const HistoryLoad loaded = LoadPhraseHistory(pad_, history_);
  if (loaded == HistoryLoad::kUnreadable)
    std::fprintf(stderr,
                 "Mivona: %s cannot be read; the histories start empty and the file is left as it is\n",
                 kHistoryFileName);
  TickClock(pad_, clock);
  return loaded;
}

void Session::Shown() {
  if (history_.unreadable)
    ReportFailure(dialogs_, u"履歴ファイル（Mivona.dat）が読み込めませんでした。終了時にも書き込みません。",
                  kIconExclamation, u"読み込みエラー");
  // The program may have been told to end while the box was open.
  if (ending_) return;
  journal_ = RecoverLastRuns();
  // The run ended under a later question, its histories saved: its journal
  // keeps what the journals offered before brought, as any end leaves it.
  if (ending_) SettleJournal(true);
}

void Session::AfterEvent() {
  if (!ending_ && journal_) journal_->Sync(pad_);
}

Session::Exit Session::RequestExit() {
  if (ending_ || !Confirm(dialogs_, u"Mivonaを終了しますか？")) return Exit::kCancelled;
  std::optional<LockHolder> staleHolder;
  try {
    // Unsaved histories stop the exit, so the user hears of it.
    if (SaveHistoriesForTheEnd(&staleHolder)) {
      ending_ = true;
      // The user chose to end: the memo goes with the program.
      SettleJournal(false);
      return Exit::kEnding;
    }
  } catch (const std::exception&) {
  }
  ReportFailure(dialogs_, WithStaleLockLine(u"終了できません。", staleHolder), kIconCritical, kConfirmTitle);
  return Exit::kFailed;
}

void Session::CloseMainWindow() {
  if (ending_) return;
  ending_ = true;
  std::optional<LockHolder> staleHolder;
  const bool saved = SaveHistoriesForTheEnd(&staleHolder);
  SettleJournal(true);
  if (!saved)
    ReportFailure(dialogs_, WithStaleLockLine(u"履歴を保存できませんでした。", staleHolder), kIconCritical,
                  kPlainTitle);
}

void Session::DesktopSessionEnds() {
  if (ending_) return;
  ending_ = true;
  SaveHistoriesForTheEnd(nullptr);
  SettleJournal(true);
}

bool Session::SaveHistoriesForTheEnd(std::optional<LockHolder>* staleHolder) {
  if (history_.unreadable) return true;
  if (SavePhraseHistory(pad_, history_, Desk::Real(), staleHolder)) return true;
  std::fprintf(stderr, "Mivona: could not write %s\n", kHistoryFileName);
  return false;
}

void Session::SettleJournal(bool keepMemo) {
  if (!journal_) return;
  if (!keepMemo) pad_.memo.MarkSaved();
  const bool memoLeft = keepMemo && pad_.memo.Unsaved() && !pad_.memo.Empty();
  if (!memoLeft && pad_.unwrittenPhrases.List().empty()) {
    journal_->Remove();
    return;
  }
  journal_->Sync(pad_);
}

std::unique_ptr<RecoveryJournal> Session::RecoverLastRuns() {
  const std::optional<JournalPlace> place = PlaceJournals(stateFolder_);
  if (!place) {
    ReportNoJournal(dialogs_);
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
    if (auto made = TakeNewJournal(pad_, *place)) return made;
    ReportNoJournal(dialogs_);
    return nullptr;
  }

  RecoveryJournal& own = *left.front();
  std::u16string restored;
  bool taken = false;  // what a journal held is in the pad
  for (std::unique_ptr<RecoveryJournal>& journal : left) {
    const JournalState& state = journal->HeldWhenOpened();
    bool restore = false;
    if (state.memo && !state.memo->empty()) {
      const int answer = dialogs_.ShowBox(u"前回の終了時に保存されていないメモ内容があります。復元しますか？",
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
      ApplyToHistory(pad_.slot(phrase.slot), phrase, pad_.historyKeeps);
      pad_.unwrittenPhrases.Add(phrase);
    }
    if (restore) {
      // No answer drops what an earlier one brought back.
      if (!restored.empty()) restored += u"\r\n";
      restored += *state.memo;
      pad_.memo.Set(restored);
    }
    taken = true;
    // Another run's journal goes only once this run's holds what it held.
    if (own.WriteAnew(pad_) && journal.get() != &own) journal->Remove();
  }
  return keepOwn();
}

}  // namespace mivona
