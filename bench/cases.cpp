#include "cases.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/slot_commands.h"
#include "data.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/lock_file.h"
#include "files/recovery_journal.h"
#include "measure.h"
#include "start_process.h"
#include "system.h"
#include "ui/qt_text.h"

namespace mivona::bench {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string HistoryBytes(const PhraseLists& lists) {
  MemoPad pad;
  for (std::size_t s = 0; s < kSlotCount; ++s) pad.slots[s].AppendEntries(lists[s]);
  return FormatPhraseHistory(pad);
}

std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void KeyClick(QWidget* widget, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// A bare editor with text, shown.
struct BareEditor : QPlainTextEdit {
  explicit BareEditor(const QString& text = {}) {
    resize(321, 321);
    setPlainText(text);
    show();
    WaitExposed(this);
  }
};

// The phrases of a run that added a message: a new one in each slot,
// recorded as a message records them.
void RecordPhrases(MemoPad& pad, const std::u16string& run) {
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    std::u16string phrase = u"新しい言葉";
    phrase.append(run).append(u"-").append(Widened(std::to_string(s)));
    AddToHistory(pad.slots[s], phrase, pad.historyKeeps);
    pad.unwrittenPhrases.Add({static_cast<Slot>(s), phrase});
  }
}

// The history file of a folder as a run finds it: written long before, its
// pages on the disk.
void PutHistory(const fs::path& file, const std::string& bytes) {
  if (!SaveFile(file.string(), bytes)) throw std::runtime_error("cannot write " + file.string());
}

void SaveOrThrow(MemoPad& pad, HistoryFile& file) {
  if (!SavePhraseHistory(pad, file)) throw std::runtime_error("the history save failed");
}

// The converter encoding what file now holds, as UTF-16 in dir.
double EncodeWhatFileHolds(const fs::path& dir, const fs::path& file) {
  const ReadResult saved = ReadRegularFile(file.string());
  WriteFile(dir / "saved.utf16", Utf16Bytes(DecodeCp932(saved.bytes)));
  Settle(dir / "saved.utf16");
  const double ms = ConvertMs("UTF-16LE", "CP932", dir / "saved.utf16", dir / "converted.dat");
  Settle(dir / "converted.dat");
  return ms;
}

}  // namespace

void GenerateData(const fs::path& dir) {
  if (fs::exists(dir / "ready")) return;
  std::fprintf(stderr, "generating data in %s\n", dir.string().c_str());
  for (const char* sub : {"empty", "big-history", "start-history"}) fs::create_directories(dir / sub);
  const PhraseLists big = MakeHistories(100000, 1);
  const std::string bigBytes = HistoryBytes(big);
  WriteFile(dir / "history-100k.dat", bigBytes);
  WriteFile(dir / "big-history" / kHistoryFileName, bigBytes);
  WriteFile(dir / "start-history" / kHistoryFileName, HistoryBytes(MakeHistories(10000, 2)));
  WriteFile(dir / "memo-20mb.txt", EncodeCp932(MakeMemo(20u << 20, 3)));
  WriteFile(dir / "memo-5mb.txt", EncodeCp932(MakeMemo(5u << 20, 4)));
  WriteFile(dir / "memo-1mb.txt", EncodeCp932(MakeMemo(1u << 20, 5)));
  WriteFile(dir / "ready", "");
}

void ForgetJournal(const fs::path& folder) {
  const std::optional<JournalPlace> place = PlaceJournals(UserStateFolder(), folder.string());
  if (!place) return;
  for (const int number : JournalsBeside(place->first)) fs::remove(JournalName(place->first, number));
}

bool WaitExposed(QWidget* window) {
  QElapsedTimer waited;
  waited.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed())) {
    if (waited.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  QApplication::processEvents();
  return true;
}

RealWindow::RealWindow(const fs::path& folder, const fs::path& memoFile, Printer* printer) {
  // Every question answered Yes, and none of them kept: the window answers thousands.
  dialogs.recordShown = false;
  ForgetJournal(folder);
  fs::current_path(folder);
  window = std::make_unique<MainWindow>(pad, dialogs, clock, printer ? *printer : fakePrinter);
  window->LoadMainWindow();
  window->show();
  if (!WaitExposed(window.get())) throw std::runtime_error("the main window did not show");
  if (!memoFile.empty()) OpenMemo(memoFile);
}

void RealWindow::SetPath(const fs::path& file) {
  window->findChild<QLineEdit*>("txtFileName")->setText(QString::fromStdU16String(file.u16string()));
}

void RealWindow::OpenMemo(const fs::path& file) {
  SetPath(file);
  Click("btnOpen");
  QApplication::processEvents();
}

void RealWindow::Click(const char* name) { window->findChild<QPushButton*>(name)->click(); }

MemoEditor* RealWindow::Memo() { return window->findChild<MemoEditor*>("txtTextHyouji"); }

void HistoryCases(const fs::path& dir) {
  const fs::path source = dir / "history-100k.dat";
  const std::string sourceBytes = ReadRegularFile(source.string()).bytes;
  // What another desk writes: the same lists with the phrases of its own run.
  std::string otherDesk;
  {
    MemoPad other;
    HistoryFile read{source.string()};
    LoadPhraseHistory(other, read);
    RecordPhrases(other, u"別の机");
    otherDesk = FormatPhraseHistory(other);
    WriteFile(dir / "other-desk.dat", otherDesk);
    Settle(dir / "other-desk.dat");
  }
  fs::create_directories(dir / "history-alone");
  fs::create_directories(dir / "history-shared");
  const fs::path alone = dir / "history-alone" / kHistoryFileName;
  const fs::path shared = dir / "history-shared" / kHistoryFileName;
  std::vector<double> load, loadBase, save, saveBase, lock, flush, merge, mergeBase;
  for (int run = 0; run < 5; ++run) {
    load.push_back(TimeMs([&] {
      MemoPad pad;
      HistoryFile read{source.string()};
      LoadPhraseHistory(pad, read);
    }));
    loadBase.push_back(ConvertMs("CP932", "UTF-16LE", source, {}));

    // A copy alone in its folder ends: the file is as it read it.
    PutHistory(alone, sourceBytes);
    {
      MemoPad pad;
      HistoryFile file{alone.string()};
      LoadPhraseHistory(pad, file);
      RecordPhrases(pad, Widened(std::to_string(run)));
      save.push_back(TimeMs([&] { SaveOrThrow(pad, file); }));
    }
    saveBase.push_back(EncodeWhatFileHolds(dir, alone));
    // The floor of that save: its lock file, and one flush of what it wrote.
    lock.push_back(TimeMs([&] {
      LockFile taken(alone.string());
      if (!taken.Acquire()) throw std::runtime_error("the lock was not taken");
    }));
    flush.push_back(FlushMs(dir / "history-alone" / "flushed.dat", sourceBytes));
    fs::remove(dir / "history-alone" / "flushed.dat");

    // Another desk ended while this copy ran: the save reads its file again
    // and adds this run's phrases.
    PutHistory(shared, sourceBytes);
    {
      MemoPad pad;
      HistoryFile file{shared.string()};
      LoadPhraseHistory(pad, file);
      RecordPhrases(pad, Widened(std::to_string(run)));
      PutHistory(shared, otherDesk);
      merge.push_back(TimeMs([&] { SaveOrThrow(pad, file); }));
    }
    const std::string merged = ReadRegularFile(shared.string()).bytes;
    std::u16string ours = u"新しい言葉";
    ours.append(Widened(std::to_string(run))).append(u"-6");
    if (merged.find(EncodeCp932(u"新しい言葉別の机-6")) == std::string::npos ||
        merged.find(EncodeCp932(ours)) == std::string::npos)
      throw std::runtime_error("the merged file lacks a desk's phrases");
    mergeBase.push_back(ConvertMs("CP932", "UTF-16LE", dir / "other-desk.dat", {}) +
                        EncodeWhatFileHolds(dir, shared));
  }
  Report("history-load", Median(load), Median(loadBase), 2.0);
  Report("history-save", Median(save), Median(saveBase), 1.5);
  Note("of the save: its lock file %.2f ms (%.1f%%), one flush of what it wrote %.2f ms (%.1f%%)",
       Median(lock), 100 * Median(lock) / Median(save), Median(flush), 100 * Median(flush) / Median(save));
  Report("history-merge", Median(merge), Median(mergeBase), 1.5);
}

void MemoOpen(const fs::path& dir) {
  const fs::path memo = dir / "memo-20mb.txt";
  std::vector<double> open, base;
  for (int run = 0; run < 5; ++run) {
    {
      RealWindow real(dir / "empty", {});
      real.SetPath(memo);
      open.push_back(TimeMs([&] {
        real.Click("btnOpen");
        QApplication::processEvents();
      }));
    }
    const double convertMs = ConvertMs("CP932", "UTF-16LE", memo, dir / "memo.utf16");
    Settle(dir / "memo.utf16");
    const ReadResult converted = ReadRegularFile((dir / "memo.utf16").string());
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(converted.bytes.data()),
                                            static_cast<qsizetype>(converted.bytes.size() / 2));
    BareEditor bare;
    base.push_back(convertMs + TimeMs([&] {
                     bare.setPlainText(text);
                     QApplication::processEvents();
                   }));
  }
  Report("memo-open", Median(open), Median(base), 1.5);
}

void AddMessage(const fs::path& dir) {
  PhraseLists lists;
  {
    MemoPad pad;
    HistoryFile history{(dir / "history-100k.dat").string()};
    LoadPhraseHistory(pad, history);
    for (std::size_t s = 0; s < kSlotCount; ++s) lists[s] = pad.slots[s].Entries();
  }
  RealWindow real(dir / "big-history", dir / "memo-5mb.txt");
  BareEditor bare(real.Memo()->toPlainText());

  std::vector<double> measured, base;
  const char* combos[kSlotCount] = {"cmbWho",   "cmbWho2",  "cmbNotes", "cmbWhat",
                                    "cmbWhich", "cmbDoing", "cmbTel"};
  for (int run = 0; run < 7; ++run) {
    // Odd slots get a new phrase, even slots one deep in the list.
    std::array<std::u16string, kSlotCount> phrases;
    for (std::size_t s = 0; s < kSlotCount; ++s)
      phrases[s] =
          s % 2 ? u"新しい言葉" + Widened(std::to_string(run)) : lists[s][lists[s].size() - 1 - run * 97];
    for (std::size_t s = 0; s < kSlotCount; ++s)
      real.window->findChild<QComboBox*>(combos[s])->setEditText(ToQt(phrases[s]));
    const std::size_t before = real.pad.memo.Text().size();
    measured.push_back(TimeMs([&] {
      real.Click("btnInput");
      QApplication::processEvents();
    }));
    const QString appended = MemoToEditorText(std::u16string_view(real.pad.memo.Text()).substr(before));

    std::size_t found = 0;
    base.push_back(TimeMs([&] {
      for (std::size_t s = 0; s < kSlotCount; ++s)
        found += static_cast<std::size_t>(std::find(lists[s].begin(), lists[s].end(), phrases[s]) -
                                          lists[s].begin());
      QTextCursor end(bare.document());
      end.movePosition(QTextCursor::End);
      end.insertText(appended);
      QApplication::processEvents();
    }));
    if (found == 0) std::fprintf(stderr, " ");  // keeps the scan from being optimised away
  }
  Report("add-message", Median(measured), Median(base), 3.0);
}

void Typing(const fs::path& dir) {
  RealWindow real(dir / "empty", dir / "memo-1mb.txt");
  BareEditor bare(real.Memo()->toPlainText());

  // Typing stops at 10000 characters, so at 1 MB the keystroke that still
  // edits the memo is a deletion: Backspace at the end, in both editors.
  auto keystrokes = [](QPlainTextEdit* editor) {
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
      const int length = editor->document()->characterCount();
      times.push_back(TimeMs([&] {
        KeyClick(editor, Qt::Key_Backspace, QString(QChar(u'\b')));
        QApplication::processEvents();
      }));
      if (editor->document()->characterCount() != length - 1)
        throw std::runtime_error("the keystroke did nothing");
    }
    return Median(times);
  };
  std::vector<double> measured, base;
  for (int run = 0; run < 3; ++run) {
    measured.push_back(keystrokes(real.Memo()));
    base.push_back(keystrokes(&bare));
  }
  Report("typing", Median(measured), Median(base), 2.0);
}

void StartUp(const fs::path& dir, const std::string& program, const std::string& bare, bool memory) {
  std::vector<double> ms, baseMs, emptyMs, kb, baseKb;
  for (int run = 0; run < 11; ++run) {
    ForgetJournal(dir / "start-history");
    const Started mivona = StartAndWait(program, dir / "start-history", 634);
    // The baseline shows the main window's labels and captions in a window
    // of the size Mivona's has, in its font: the Japanese face is loaded
    // and the texts laid out before it shows, as they are for the splash.
    const Started labels =
        StartAndWait(bare, dir / "empty", 634, 0,
                     {"--labels", std::to_string(mivona.width), std::to_string(mivona.height)});
    // An empty window loads no face at all.
    const Started empty = StartAndWait(bare, dir / "empty", 634);
    ms.push_back(mivona.ms - 1500);  // the splash shows for 1500 ms by design
    baseMs.push_back(labels.ms);
    emptyMs.push_back(empty.ms);
    kb.push_back(mivona.peakKb);
    baseKb.push_back(labels.peakKb);
  }
  ForgetJournal(dir / "empty");
  const Started none = StartAndWait(program, dir / "empty", 634);
  Report("startup", Median(ms), Median(baseMs), 1.3);
  // Reported without a target: the empty window loads no face, which the
  // splash needs to show its texts.
  Note("against an empty bare window (%.2f ms): %.3f; Mivona without histories: %.2f ms", Median(emptyMs),
       Median(ms) / Median(emptyMs), none.ms - 1500);
  if (memory) Report("startup-memory", Median(kb) / 1024, Median(baseKb) / 1024, 1.3, "MiB");
}

}  // namespace mivona::bench
