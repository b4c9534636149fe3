// Measures Mivona against baselines taken in the same run on the same data
// and prints one line per target. Run it through scripts/bench, which builds
// in Release and gives it an X display. The cases that run on Windows too
// are in cases.cpp; these need Linux (X, CUPS, /proc, sshfs).
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "cases.h"
#include "files/file_io.h"
#include "files/history_file.h"
#include "measure.h"
#include "search_bench.h"
#include "start_process.h"
#include "ui/application.h"
#include "ui/qt_text.h"
#include "ui/system_printer.h"

namespace mivona::bench {
namespace {

namespace fs = std::filesystem;

Started StartMivona(const fs::path& folder, int idleSeconds = 0) {
  ForgetJournal(folder);
  return StartAndWait(MIVONA_PROGRAM, folder, 634, idleSeconds);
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
  Note("printing %lld lines", static_cast<long long>(lines.size()));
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
  Target("idle-cpu", idle.idleCpu, 1.0, 0.01);
  std::fprintf(stderr, "  %-16s %.3f%% of one core over 60 s\n", "idle-cpu", idle.idleCpu * 100);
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
  GenerateData(dir);
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);  // the program's fonts and texts
  if (wanted("history")) HistoryCases(dir);
  if (wanted("memo-open")) MemoOpen(dir);
  if (wanted("add-message")) AddMessage(dir);
  if (wanted("typing")) Typing(dir);
  if (wanted("print")) Print(dir);
  if (wanted("startup")) StartUp(dir, MIVONA_PROGRAM, BARE_PROGRAM, true);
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
  return PrintTargets() ? 1 : 0;
}
