#include "search_bench.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "files/memo_search.h"
#include "office.h"
#include "ui/qt_text.h"
#include "ui/search_window.h"

extern char** environ;

namespace mivona::bench {
namespace {

namespace fs = std::filesystem;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}
double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

std::u16string PathText(const fs::path& path) { return FromQt(QString::fromStdString(path.string())); }

// ripgrep's wall time for the words of typed, each a fixed string, without
// regard to case, in the files read as code page 932 as the program reads them.
double RipgrepMs(const fs::path& folder, const QString& typed) {
  std::vector<std::string> argv{"rg", "-F", "-i", "-c", "-E", "shift_jis"};
  for (const QString& word : typed.split(QRegularExpression(QStringLiteral("[ 　]")), Qt::SkipEmptyParts)) {
    argv.push_back("-e");
    argv.push_back(word.toStdString());
  }
  argv.push_back(folder.string());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  QElapsedTimer timer;
  timer.start();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "rg", &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("ripgrep (rg) is not installed");
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The times from an action in the window to its first results shown and to
// its results up to date.
struct Shown {
  double firstMs = 0;
  double upToDateMs = 0;
};
Shown TimeResults(SearchWindow& window, const std::function<void()>& act) {
  QEventLoop loop;
  QElapsedTimer timer;
  Shown shown;
  bool first = true;
  const auto connection = QObject::connect(&window, &SearchWindow::resultsShown, [&](bool upToDate) {
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (first) shown.firstMs = ms;
    first = false;
    if (upToDate) {
      shown.upToDateMs = ms;
      loop.quit();
    }
  });
  QTimer::singleShot(60000, &loop, [&] { loop.exit(1); });
  timer.start();
  act();
  const int failed = loop.exec();
  QObject::disconnect(connection);
  if (failed) throw std::runtime_error("the search showed no results within a minute");
  return shown;
}

void Type(SearchWindow& window, QChar c) {
  auto* field = window.findChild<QLineEdit*>("txtSearch");
  QKeyEvent press(QEvent::KeyPress, c == QChar(u'\b') ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier,
                  c == QChar(u'\b') ? QString() : QString(c));
  QApplication::sendEvent(field, &press);
}

// What a person types at the phone, key by key: names in the forms callers
// give them, a number in another form than the memo's, a company and a
// subject; and Backspace.
const QString kTyping[] = {QStringLiteral("たなか 見積"), QStringLiteral("０３（１２"),
                           QStringLiteral("ｽｽﾞｷ 納期"), QStringLiteral("abc 請求書"),
                           QStringLiteral("内線12\b\b\b")};

// The memory the searched text takes: the heap the index holds once it has
// read the folder, against the text's size as the program holds text (UTF-16).
void Memory(const fs::path& folder, std::vector<SearchFigure>& figures) {
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  };
  const double before = heap();
  double decoded = 0;
  {
    MemoIndex index;
    if (!index.Refresh(PathText(folder), [] { return false; })) throw std::runtime_error("the index stopped");
    for (const auto& memo : index.Folder()->memos) decoded += 2.0 * static_cast<double>(memo->text.size());
    figures.push_back({"search-memory", (heap() - before) / (1 << 20), decoded / (1 << 20), 1.5, "MiB"});
  }
}

// Opens a new window on folder and types the first key: the memos are all read.
void FirstSearch(const fs::path& folder, const std::string& where, double target,
                 std::vector<SearchFigure>& figures) {
  std::vector<double> ms;
  for (int run = 0; run < 3; ++run) {
    SearchWindow window(nullptr);
    window.show();
    ms.push_back(TimeResults(window, [&] {
                   window.SetFolder(PathText(folder));
                   Type(window, QChar(u'た'));
                 }).upToDateMs);
  }
  figures.push_back({"search-first" + where, Median(ms), 1000, target, "ms"});
}

void Keystrokes(const fs::path& folder, const std::string& where, bool targets,
                std::vector<SearchFigure>& figures) {
  SearchWindow window(nullptr);
  window.show();
  TimeResults(window, [&] { window.SetFolder(PathText(folder)); });
  std::vector<double> first, upToDate, ripgrep, ratios;
  for (const QString& typing : kTyping) {
    QString typed;
    for (const QChar c : typing) {
      if (c == QChar(u'\b'))
        typed.chop(1);
      else
        typed += c;
      const Shown shown = TimeResults(window, [&] { Type(window, c); });
      first.push_back(shown.firstMs);
      upToDate.push_back(shown.upToDateMs);
      if (typed.trimmed().isEmpty()) continue;
      const double rg = RipgrepMs(folder, typed);
      ripgrep.push_back(rg);
      ratios.push_back(shown.upToDateMs / rg);
    }
    window.findChild<QLineEdit*>("txtSearch")->clear();
  }
  std::fprintf(stderr,
               "  (%s: %zu keystrokes; shown p95 %.1f ms, up to date p50 %.1f p95 %.1f max %.1f ms; ripgrep "
               "p50 %.1f ms)\n",
               where.empty() ? "local" : where.c_str() + 1, first.size(), Percentile(first, 0.95),
               Median(upToDate), Percentile(upToDate, 0.95), Percentile(upToDate, 1), Median(ripgrep));
  const double target = targets ? 1.0 : 0.0;
  figures.push_back({"search-key-p95" + where, Percentile(first, 0.95), 100, target, "ms"});
  figures.push_back({"search-key-fresh-p95" + where, Percentile(upToDate, 0.95), 100, target, "ms"});
  // Every keystroke against ripgrep for the same words in the same run.
  figures.push_back({"search-vs-rg-max" + where, Percentile(ratios, 1), 1, target, "x"});
}

}  // namespace

std::vector<SearchFigure> MeasureSearch(const fs::path& office, const fs::path& mount) {
  if (!fs::exists(office / "ready")) {
    std::fprintf(stderr, "generating the office in %s\n", office.c_str());
    const Office made = MakeOffice(office, 11);
    std::fprintf(stderr, "  %zu memo files, %zu messages, %.1f MB of code page 932\n", made.files,
                 made.messages, static_cast<double>(made.bytes) / 1e6);
    std::ofstream(office / "ready") << made.files << ' ' << made.messages << ' ' << made.bytes << '\n';
  }
  std::vector<SearchFigure> figures;
  Memory(office, figures);
  FirstSearch(office, "", 1.0, figures);
  Keystrokes(office, "", true, figures);
  if (!mount.empty()) {
    FirstSearch(mount, "-sshfs", 0, figures);
    Keystrokes(mount, "-sshfs", false, figures);
  } else {
    std::fprintf(stderr, "  search: no file server mount (it needs sshfs): its figures are left out\n");
  }
  return figures;
}

}  // namespace mivona::bench
