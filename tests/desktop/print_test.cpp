// Prints through the real default printer. The case that needs a queue runs
// from print_test.sh, which starts a private CUPS scheduler and tells the
// case where the queue writes the printed document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "support/qt_test_support.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/system_printer.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::FixedClock;

// The window printing through the system's default printer, the real one.
class PrintTest : public ::testing::Test, protected testing::WindowInFolder<FakeDialogs, SystemPrinter> {
 protected:
  void SetUp() override { ASSERT_TRUE(Open(false)); }
  void PressPrint() { Click("btnPrint"); }
};

// Waits for the queue's backend to finish writing the document.
std::string WaitForDocument(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    QProcess lpstat;
    lpstat.start("lpstat", {"-o"});
    lpstat.waitForFinished();
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0 &&
        lpstat.readAllStandardOutput().trimmed().isEmpty())
      return path;
    QTest::qWait(100);
  }
  return {};
}

QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(PrintTest, PrintsEveryLineThroughTheDefaultQueue) {
  const QString output = qEnvironmentVariable("MIVONA_PRINT_OUTPUT");
  if (output.isEmpty()) GTEST_SKIP() << "needs the private print queue that print_test.sh starts";

  struct Case {
    int lines;
    bool morePages;
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{200, true}}) {
    std::filesystem::remove(output.toStdString());
    std::u16string memo;
    QStringList expected;
    for (int i = 1; i <= c.lines; ++i) {
      const QString line = QString("電話メモ %1 行目 line").arg(i, 3, 10, QChar('0'));
      memo += line.toStdU16String() + u"\r\n";
      expected << line;
    }
    pad.memo.Set(memo);
    dialogs.shown.clear();
    PressPrint();
    ASSERT_EQ(dialogs.shown.size(), 1u) << "a failure box was shown";
    const std::string document = WaitForDocument(output.toStdString());
    ASSERT_FALSE(document.empty()) << "the queue wrote nothing";

    const QString text = Output("pdftotext", {"-layout", QString::fromStdString(document), "-"});
    QStringList printed;
    for (const QString& line : text.split('\n'))
      if (!line.trimmed().isEmpty()) printed << line.trimmed();
    EXPECT_EQ(printed, expected);
    const QString info = Output("pdfinfo", {QString::fromStdString(document)});
    const int pages = info.section("Pages:", 1).trimmed().section('\n', 0, 0).toInt();
    EXPECT_EQ(pages > 1, c.morePages) << pages << " pages for " << c.lines << " lines";
    EXPECT_TRUE(info.contains("Mivona")) << info.toStdString();
  }
}

// The paper and its margins are the destination's defaults as the scheduler
// has them: Letter with the printable area of its printer description, or,
// for a raw queue, which names none, the locale's paper (A4 here) with
// margins of 10 points.
TEST_F(PrintTest, ThePaperIsTheQueuesDefault) {
  const QString letter = qEnvironmentVariable("MIVONA_LETTER_OUTPUT");
  if (letter.isEmpty()) GTEST_SKIP() << "needs the private print queues that print_test.sh starts";
  struct Case {
    QString destination;  // empty: the default one
    QString output;
    const char* paper;  // as pdfinfo names it
    double left, top;   // where the first word starts, in points
  };
  pad.memo.Set(u"memo\r\n");
  for (const Case& c : {Case{"", qEnvironmentVariable("MIVONA_PRINT_OUTPUT"), "(A4)", 10, 10},
                        Case{qEnvironmentVariable("MIVONA_LETTER_QUEUE"), letter, "(letter)", 18, 36}}) {
    std::filesystem::remove(c.output.toStdString());
    // CUPS takes the destination from LPDEST before its own default.
    if (c.destination.isEmpty())
      qunsetenv("LPDEST");
    else
      qputenv("LPDEST", c.destination.toLocal8Bit());
    dialogs.shown.clear();
    PressPrint();
    qunsetenv("LPDEST");
    ASSERT_EQ(dialogs.shown.size(), 1u) << "a failure box was shown";
    const std::string document = WaitForDocument(c.output.toStdString());
    ASSERT_FALSE(document.empty()) << "the queue wrote nothing";
    const QString info = Output("pdfinfo", {QString::fromStdString(document)});
    EXPECT_TRUE(info.section("Page size:", 1).section(QLatin1Char('\n'), 0, 0).contains(c.paper))
        << c.paper << " in " << info.toStdString();
    // <word xMin="…" yMin="…" …>memo</word>
    const QString words = Output("pdftotext", {"-bbox", QString::fromStdString(document), "-"});
    const double left = words.section("xMin=\"", 1).section('"', 0, 0).toDouble();
    const double top = words.section("yMin=\"", 1).section('"', 0, 0).toDouble();
    EXPECT_NEAR(left, c.left, 1.5) << c.paper;
    EXPECT_GE(top, c.top) << c.paper;
    EXPECT_LT(top, c.top + 6) << c.paper;
  }
}

// Sets the private queue's state for one test and puts it back afterwards.
class QueueState {
 public:
  QueueState(const char* set, const char* reset)
      : queue_(qEnvironmentVariable("MIVONA_PRINT_QUEUE")), reset_(reset) {
    ok_ = !queue_.isEmpty() && QProcess::execute(set, {queue_}) == 0;
  }
  ~QueueState() {
    if (queue_.isEmpty()) return;
    QProcess::execute("cancel", {"-a", queue_});
    QProcess::execute(reset_, {queue_});
  }
  bool ok() const { return ok_; }
  const QString& queue() const { return queue_; }

 private:
  QString queue_;
  const char* reset_;
  bool ok_ = false;
};

TEST_F(PrintTest, AQueueThatRejectsJobsGivesTheFailureBox) {
  if (qEnvironmentVariableIsEmpty("MIVONA_PRINT_QUEUE")) GTEST_SKIP() << "needs the private print queue";
  QueueState rejecting("cupsreject", "cupsaccept");
  ASSERT_TRUE(rejecting.ok());
  pad.memo.Set(u"memo\r\n");
  PressPrint();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"印刷ができませんでした。", 48, u"印刷エラー"}));
  EXPECT_EQ(pad.lastAnswer, 1.0f);
}

TEST_F(PrintTest, AStoppedQueueKeepsTheJobWithoutABox) {
  if (qEnvironmentVariableIsEmpty("MIVONA_PRINT_QUEUE")) GTEST_SKIP() << "needs the private print queue";
  QueueState stopped("cupsdisable", "cupsenable");
  ASSERT_TRUE(stopped.ok());
  pad.memo.Set(u"memo\r\n");
  PressPrint();
  EXPECT_EQ(dialogs.shown.size(), 1u) << "a failure box was shown";
  // The job waits in the queue, as on every desktop, until the queue starts.
  EXPECT_TRUE(Output("lpstat", {"-o", stopped.queue()}).contains(stopped.queue()));
}

TEST_F(PrintTest, NoPrinterGivesTheFailureBox) {
  pad.memo.Set(u"memo\r\n");
  PressPrint();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"印刷ができませんでした。", 48, u"印刷エラー"}));
  EXPECT_EQ(pad.lastAnswer, 1.0f);
}

}  // namespace
}  // namespace mivona

int main(int argc, char** argv) { return mivona::testing::RunWidgetTests(argc, argv); }
