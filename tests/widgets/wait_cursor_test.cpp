// The wait cursor of the long commands.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

// The cursor the program shows over its windows: the override cursor's
// shape, or -1 for none.
int ShownCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : -1;
}

// Answers as FakeDialogs does and notes the cursor shown as each box comes.
class CursorNotingDialogs : public FakeDialogs {
 public:
  using FakeDialogs::FakeDialogs;
  int ShowBox(const std::u16string& text, int style, const std::u16string& title) override {
    cursors.push_back(ShownCursor());
    return FakeDialogs::ShowBox(text, style, title);
  }
  std::vector<int> cursors;
};

// A printer that fails, noting the cursor shown while it is printing.
class CursorNotingPrinter : public FakePrinter {
 public:
  CursorNotingPrinter() { works = false; }
  bool PrintDocument(const std::u16string& text) override {
    cursors.push_back(ShownCursor());
    return FakePrinter::PrintDocument(text);
  }
  std::vector<int> cursors;
};

class WaitCursorTest : public ::testing::Test,
                       protected testing::WindowInFolder<CursorNotingDialogs, CursorNotingPrinter> {
 protected:
  void SetUp() override {
    testing::WriteBytes(dir / "Mivona.dat", "\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
    testing::WriteBytes(dir / "a.txt", "a\r\n");
    ASSERT_TRUE(Open());
  }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
};

// Every command that can take long on a large memo shows the wait cursor
// from its question to its end, failures included, and leaves none behind;
// the others show none.
TEST_F(WaitCursorTest, LongCommandsShowItUntilTheyEndAndOthersNever) {
  auto* path = window->findChild<QLineEdit*>("txtFileName");
  auto* files = window->findChild<QListWidget*>("objFileBox");
  auto trigger = [this](const char* name) { window->findChild<QAction*>(name)->trigger(); };
  struct Case {
    const char* command;
    std::function<void()> give;
    bool takesLong;
  };
  const Case cases[] = {
      {"btnInput", [&] { Click("btnInput"); }, true},
      // A path that is a folder: opening fails and says so.
      {"btnOpen",
       [&] {
         path->setText(QString::fromStdString(dir.path().string()));
         Click("btnOpen");
       },
       true},
      {"btnSave",
       [&] {
         Click("btnFileEnable");
         path->setText(QString::fromStdString(dir.path().string()));
         Click("btnSave");
         Click("btnFileEnable");
       },
       true},
      {"btnPrint", [&] { Click("btnPrint"); }, true},
      {"meiPrint", [&] { trigger("meiPrint"); }, true},
      {"btnClear", [&] { Click("btnClear"); }, true},
      // Answered No: the program goes on.
      {"btnExit",
       [&] {
         dialogs.SetNextAnswers({kNo});
         Click("btnExit");
       },
       true},
      {"meiExit",
       [&] {
         dialogs.SetNextAnswers({kNo});
         trigger("meiExit");
       },
       true},
      // Enter on a file opens it once saving is unlocked.
      {"objFileBox",
       [&] {
         Click("btnFileEnable");
         files->setCurrentRow(0);
         QTest::keyClick(files, Qt::Key_Return);
         Click("btnFileEnable");
       },
       true},
      {"btnNew", [&] { Click("btnNew"); }, false},
  };
  std::size_t printed = 0;
  for (const Case& c : cases) {
    dialogs.cursors.clear();
    printer.cursors.clear();
    c.give();
    ASSERT_FALSE(dialogs.cursors.empty()) << c.command << " asked nothing";
    const int during = c.takesLong ? Qt::WaitCursor : -1;
    for (int cursor : dialogs.cursors) EXPECT_EQ(cursor, during) << c.command;
    for (int cursor : printer.cursors) EXPECT_EQ(cursor, during) << c.command;
    printed += printer.cursors.size();
    EXPECT_EQ(ShownCursor(), -1) << c.command << " left a cursor behind";
  }
  EXPECT_EQ(printed, 2u);
  EXPECT_EQ(pad.memo.Text(), u"a\r\n") << "the file list did not open the file";
}

// A real box that a long command opens shows the normal cursor over the wait
// cursor, which comes back for the rest of the work.
TEST_F(WaitCursorTest, ItsBoxesShowTheNormalCursor) {
  QtDialogs real;
  MemoPad otherPad;
  MainWindow other(otherPad, real, clock, printer);
  real.SetParent(&other);
  other.LoadMainWindow();
  std::vector<int> inBoxes;
  QElapsedTimer time;
  time.start();
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    inBoxes.push_back(ShownCursor());
    // Yes to the question, OK to the failure; anything else is closed after a while.
    if (auto* yes = box->findChild<QAbstractButton*>(QString::number(kYes)))
      yes->click();
    else if (auto* ok = box->findChild<QAbstractButton*>(QString::number(kOk)))
      ok->click();
    else if (time.elapsed() > 5000)
      box->close();
  });
  answerer.start(10);
  QTest::mouseClick(other.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
  answerer.stop();
  EXPECT_EQ(inBoxes, (std::vector<int>{Qt::ArrowCursor, Qt::ArrowCursor}));  // the question, the failure
  EXPECT_EQ(printer.cursors, std::vector<int>{Qt::WaitCursor});
  EXPECT_EQ(ShownCursor(), -1);
}

}  // namespace
}  // namespace mivona
