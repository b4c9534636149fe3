// Measures Mivona against baselines taken in the same run on the same data
// and prints one line per target. Run it through scripts/bench, which builds
// in Release and gives it an X display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "core/dialogs.h"
#include "data.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "search_bench.h"
#include "start_process.h"
#include "support/shown_window.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/memo_editor.h"
#include "ui/qt_text.h"
#include "ui/system_printer.h"

extern char** environ;

namespace mivona::bench {
namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

double Ms(Stopwatch::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double TimeMs(const std::function<void()>& f) {
  const auto start = Stopwatch::now();
  f();
  return Ms(Stopwatch::now() - start);
}

// Runs a command to its end with its output going to outPath; returns its wall time.
double TimeProcessMs(const std::vector<std::string>& argv, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Stopwatch::now();
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error(argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Stopwatch::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

struct Result {
  std::string name;
  double measured;
  double baseline;
  double target;
};

std::vector<Result> results;

void Report(const std::string& name, double measured, double baseline, double target,
            const char* unit = "ms") {
  results.push_back({name, measured, baseline, target});
  std::fprintf(stderr, "  %-16s measured %.2f %s, baseline %.2f %s\n", name.c_str(), measured, unit, baseline,
               unit);
}

// Each case finds its folder as a first start does: a recovery journal that
// an earlier case left (a memo typed into, phrases recorded) would be
// restored, and measured with it.
void ForgetJournal(const fs::path& folder) {
  const std::optional<JournalPlace> place = PlaceJournals(UserStateFolder(), folder.string());
  if (!place) return;
  for (const int number : JournalsBeside(place->first)) fs::remove(JournalName(place->first, number));
}

Started StartMivona(const fs::path& folder, int idleSeconds = 0) {
  ForgetJournal(folder);
  return StartAndWait(MIVONA_PROGRAM, folder, 634, idleSeconds);
}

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

// A main window working in folder, as the program makes it, with its memo
// read from memoFile (when given) through the open command, printing on
// printer (when given) or a fake.
struct RealWindow : testing::ShownWindow<> {
  RealWindow(const fs::path& folder, const fs::path& memoFile, Printer* printer = nullptr) {
    // Every question answered Yes, and none of them kept: the window answers thousands.
    dialogs.recordShown = false;
    ForgetJournal(folder);
    fs::current_path(folder);
    (void)Open(true, printer);
    if (!memoFile.empty()) OpenMemo(memoFile);
  }
  void SetPath(const fs::path& file) {
    window->findChild<QLineEdit*>("txtFileName")->setText(QString::fromStdString(file.string()));
  }
  void OpenMemo(const fs::path& file) {
    SetPath(file);
    Click("btnOpen");
    QApplication::processEvents();
  }
  MemoEditor* Memo() { return window->findChild<MemoEditor*>("txtTextHyouji"); }
};

void HistoryLoadAndSave(const fs::path& dir) {
  const fs::path file = dir / "history-100k.dat";
  const fs::path utf16 = dir / "history-100k.utf16";
  std::vector<double> load, loadBase, save, saveBase;
  for (int run = 0; run < 5; ++run) {
    MemoPad pad;
    HistoryFile read{file.string()};
    load.push_back(TimeMs([&] { LoadPhraseHistory(pad, read); }));
    loadBase.push_back(TimeProcessMs({"iconv", "-f", "CP932", "-t", "UTF-16LE", file.string()}, "/dev/null"));
    HistoryFile saved{(dir / "saved.dat").string()};
    save.push_back(TimeMs([&] { SavePhraseHistory(pad, saved); }));
    saveBase.push_back(TimeProcessMs({"iconv", "-f", "UTF-16LE", "-t", "CP932", utf16.string()},
                                     (dir / "iconv.dat").string()));
  }
  Report("history-load", Median(load), Median(loadBase), 2.0);
  Report("history-save", Median(save), Median(saveBase), 2.0);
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
    const double iconvMs = TimeProcessMs({"iconv", "-f", "CP932", "-t", "UTF-16LE", memo.string()},
                                         (dir / "memo.utf16").string());
    const ReadResult converted = ReadRegularFile((dir / "memo.utf16").string());
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(converted.bytes.data()),
                                            static_cast<qsizetype>(converted.bytes.size() / 2));
    QPlainTextEdit bare;
    bare.resize(321, 321);
    bare.show();
    (void)QTest::qWaitForWindowExposed(&bare);
    base.push_back(iconvMs + TimeMs([&] {
                     bare.setPlainText(text);
                     QApplication::processEvents();
                   }));
  }
  Report("memo-open", Median(open), Median(base), 1.5);
}

void AddMessageCase(const fs::path& dir, const PhraseLists& lists) {
  RealWindow real(dir / "big-history", dir / "memo-5mb.txt");
  QPlainTextEdit bare;
  bare.resize(321, 321);
  bare.setPlainText(real.Memo()->toPlainText());
  bare.show();
  (void)QTest::qWaitForWindowExposed(&bare);

  std::vector<double> measured, base;
  const char* combos[kSlotCount] = {"cmbWho",   "cmbWho2",  "cmbNotes", "cmbWhat",
                                    "cmbWhich", "cmbDoing", "cmbTel"};
  for (int run = 0; run < 7; ++run) {
    // Odd slots get a new phrase, even slots one deep in the list.
    std::array<std::u16string, kSlotCount> phrases;
    for (std::size_t s = 0; s < kSlotCount; ++s)
      phrases[s] =
          s % 2 ? u"新しい言葉" + FromQt(QString::number(run)) : lists[s][lists[s].size() - 1 - run * 97];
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
  QPlainTextEdit bare;
  bare.resize(321, 321);
  bare.setPlainText(real.Memo()->toPlainText());
  bare.show();
  (void)QTest::qWaitForWindowExposed(&bare);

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
        QTest::keyClick(editor, Qt::Key_Backspace);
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

void StartUp(const fs::path& dir) {
  std::vector<double> ms, baseMs, kb, baseKb;
  for (int run = 0; run < 5; ++run) {
    const Started mivona = StartMivona(dir / "start-history");
    const Started bare = StartAndWait(BARE_PROGRAM, dir / "empty", 634);
    // The memory baseline shows the main window's labels and captions in a
    // window of the size Mivona's has.
    const Started labels =
        StartAndWait(BARE_PROGRAM, dir / "empty", 634, 0,
                     {"--labels", std::to_string(mivona.width), std::to_string(mivona.height)});
    ms.push_back(mivona.ms - 1500);  // the splash shows for 1500 ms by design
    baseMs.push_back(bare.ms);
    kb.push_back(mivona.peakKb);
    baseKb.push_back(labels.peakKb);
  }
  const Started empty = StartMivona(dir / "empty");
  std::fprintf(stderr, "  (Mivona without histories: %.2f ms, %.2f MiB)\n", empty.ms - 1500,
               empty.peakKb / 1024);
  Report("startup", Median(ms), Median(baseMs), 1.5);
  Report("startup-memory", Median(kb) / 1024, Median(baseKb) / 1024, 1.3, "MiB");
}

// What the program holds for its histories once they are loaded: the program
// with 7 × 100,000 entries less the program with none, resident after the
// window showed and at the peak on the way there, against the entries' text
// in UTF-16 and 16 bytes an entry.
void HistoryMemory(const fs::path& dir) {
  const PhraseLists lists = ParsePhraseHistory(ReadRegularFile((dir / "history-100k.dat").string()).bytes);
  double textBytes = 0;
  for (const auto& list : lists)
    for (const auto& entry : list) textBytes += 2.0 * static_cast<double>(entry.size()) + 16;
  std::vector<double> rss, peak, emptyRss, emptyPeak;
  for (int run = 0; run < 3; ++run) {
    const Started full = StartMivona(dir / "big-history");
    const Started none = StartMivona(dir / "empty");
    rss.push_back(full.rssKb);
    peak.push_back(full.peakKb);
    emptyRss.push_back(none.rssKb);
    emptyPeak.push_back(none.peakKb);
  }
  const double baselineMiB = textBytes / (1 << 20);
  Report("history-memory", (Median(rss) - Median(emptyRss)) / 1024, baselineMiB, 1.5, "MiB");
  Report("history-peak", (Median(peak) - Median(emptyPeak)) / 1024, baselineMiB, 1.5, "MiB");
}

// The bare program's printing: the lines drawn with QPainter on the default
// printer's pages, a new page when the next line would not fit.
void DrawOnPrinter(const QStringList& lines) {
  QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Bare"));
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("the bare program cannot print");
  const QFontMetricsF metrics(painter.font(), &printer);
  const qreal pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  qreal y = 0;
  for (const QString& line : lines) {
    if (y > 0 && y + metrics.height() > pageHeight) {
      printer.newPage();
      y = 0;
    }
    painter.drawText(QPointF(0, y + metrics.ascent()), line);
    y += metrics.lineSpacing();
  }
  if (!painter.end()) throw std::runtime_error("the bare program's job was not taken");
}

// The 5 MB memo printed from the window, from the question's Yes (answered
// at once) to the job handed to CUPS. Needs a default print queue, which
// scripts/bench starts.
void Print(const fs::path& dir) {
  if (QPrinterInfo::defaultPrinterName().isEmpty()) {
    std::fprintf(stderr, "  print: skipped, there is no default print queue\n");
    return;
  }
  SystemPrinter printer;
  RealWindow real(dir / "empty", dir / "memo-5mb.txt", &printer);
  const QStringList lines = MemoToEditorText(real.pad.memo.Text()).split(QLatin1Char('\n'));
  std::fprintf(stderr, "  (printing %lld lines)\n", static_cast<long long>(lines.size()));
  std::vector<double> measured, base;
  for (int run = 0; run < 3; ++run) {
    measured.push_back(TimeMs([&] { real.Click("btnPrint"); }));
    if (real.pad.lastAnswer != 0) throw std::runtime_error("printing failed");
    base.push_back(TimeMs([&] { DrawOnPrinter(lines); }));
  }
  Report("print", Median(measured), Median(base), 1.5);
}

void Idle(const fs::path& dir) {
  const Started idle = StartMivona(dir / "start-history", 60);
  results.push_back({"idle-cpu", idle.idleCpu, 1.0, 0.01});
  std::fprintf(stderr, "  %-16s %.3f%% of one core over 60 s\n", "idle-cpu", idle.idleCpu * 100);
}

void Generate(const fs::path& dir) {
  if (fs::exists(dir / "ready")) return;
  std::fprintf(stderr, "generating data in %s\n", dir.c_str());
  for (const char* sub : {"empty", "big-history", "start-history"}) fs::create_directories(dir / sub);
  const PhraseLists big = MakeHistories(100000, 1);
  const std::string bigBytes = HistoryBytes(big);
  WriteFile(dir / "history-100k.dat", bigBytes);
  WriteFile(dir / "big-history" / kHistoryFileName, bigBytes);
  WriteFile(dir / "history-100k.utf16", Utf16Bytes(DecodeCp932(bigBytes)));
  WriteFile(dir / "start-history" / kHistoryFileName, HistoryBytes(MakeHistories(10000, 2)));
  WriteFile(dir / "memo-20mb.txt", EncodeCp932(MakeMemo(20u << 20, 3)));
  WriteFile(dir / "memo-5mb.txt", EncodeCp932(MakeMemo(5u << 20, 4)));
  WriteFile(dir / "memo-1mb.txt", EncodeCp932(MakeMemo(1u << 20, 5)));
  WriteFile(dir / "ready", "");
}

}  // namespace
}  // namespace mivona::bench

int main(int argc, char* argv[]) {
  using namespace mivona::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: mivona_bench DATA_FOLDER [CASE...]\n");
    return 2;
  }
  const fs::path dir = fs::absolute(argv[1]);
  std::vector<std::string> only(argv + 2, argv + argc);
  auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  Generate(dir);
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);  // the program's fonts and texts
  if (wanted("history")) HistoryLoadAndSave(dir);
  if (wanted("memo-open")) MemoOpen(dir);
  if (wanted("add-message"))
    AddMessageCase(dir, [&] {
      mivona::MemoPad pad;
      mivona::HistoryFile history{(dir / "history-100k.dat").string()};
      mivona::LoadPhraseHistory(pad, history);
      mivona::PhraseLists lists;
      for (std::size_t s = 0; s < mivona::kSlotCount; ++s) lists[s] = pad.slots[s].Entries();
      return lists;
    }());
  if (wanted("typing")) Typing(dir);
  if (wanted("print")) Print(dir);
  if (wanted("startup")) StartUp(dir);
  if (wanted("history-memory")) HistoryMemory(dir);
  if (wanted("idle")) Idle(dir);
  if (wanted("search")) {
    // scripts/bench mounts the office through a file server where it can.
    const char* mount = std::getenv("MIVONA_BENCH_OFFICE_MOUNT");
    for (const SearchFigure& f : MeasureSearch(dir / "office", mount ? fs::path(mount) : fs::path()))
      if (f.target > 0)
        Report(f.name, f.measured, f.baseline, f.target, f.unit.c_str());
      else
        std::fprintf(stderr, "  %-16s measured %.2f %s (reported, no target)\n", f.name.c_str(), f.measured,
                     f.unit.c_str());
  }

  int failed = 0;
  for (const Result& r : results) {
    const double ratio = r.measured / r.baseline;
    const bool ok = ratio <= r.target;
    failed += !ok;
    std::printf("%s ratio %.3f target %g %s\n", r.name.c_str(), ratio, r.target, ok ? "ok" : "FAIL");
  }
  std::printf("%zu passed, %d failed\n", results.size() - static_cast<std::size_t>(failed), failed);
  return failed ? 1 : 0;
}
