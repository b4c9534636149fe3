// Pastes into every text field of the windows from the real X11 clipboard and
// primary selection: owned by another process holding an image, rich text or
// text, owned by no one, and owned by a process that was killed.
//   clipboard_test                  the tests (on an X display, platform xcb)
//   clipboard_test --own KIND       owns both selections with KIND until killed
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "support/qt_test_support.h"
#include "support/test_support.h"
#include "ui/help_window.h"
#include "ui/main_window.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::FakePrinter;
using testing::FixedClock;
using testing::NameOf;
using testing::SetTextOf;
using testing::TempFolder;
using testing::TextOf;

QMimeData* Holding(const QString& kind) {
  auto* mime = new QMimeData;
  if (kind == "image")
    mime->setImageData(QImage(8, 8, QImage::Format_RGB32));
  else if (kind == "html")
    mime->setHtml("<b>太字</b>");
  else
    mime->setText("貼付");
  return mime;
}

// Another program that owns the clipboard and the primary selection.
class Owner {
 public:
  explicit Owner(const QString& kind) {
    process_.start(QCoreApplication::applicationFilePath(), {"--own", kind});
    ready_ = process_.waitForReadyRead(30000) && process_.readAll().startsWith("ready");
  }
  ~Owner() { Kill(); }
  bool ready() const { return ready_; }
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
  }

 private:
  QProcess process_;
  bool ready_ = false;
};

// True once both selections offer format, or offer nothing when format is empty.
bool Offers(const QString& format) {
  return QTest::qWaitFor(
      [&] {
        for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
          const QMimeData* mime = QApplication::clipboard()->mimeData(mode);
          const QStringList formats = mime ? mime->formats() : QStringList();
          if (format.isEmpty() ? !formats.isEmpty() : !formats.contains(format)) return false;
        }
        return true;
      },
      10000);
}

class X11ClipboardTest : public ::testing::Test, protected testing::WindowInFolder<> {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display (platform xcb)";
    testing::WriteBytes(dir / "Mivona.dat", "a\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
    testing::WriteBytes(dir / "Readme.txt", "help\r\n");
    ASSERT_TRUE(Open());
    window->findChild<QAction*>("meiHelp")->trigger();
    auto* help = window->findChild<HelpWindow*>("Helper");
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    fields = testing::TextFields(window.get(), help);
  }
  void TearDown() override { window.reset(); }

  // Pastes into every field with Ctrl+V, Shift+Insert and a middle click
  // (the primary selection); each field gains `pasted` from each, or nothing.
  void PasteEverywhere(const char* what, const QString& pasted) {
    for (QWidget* field : fields) {
      const QString before = TextOf(field);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
      auto* plain = qobject_cast<QPlainTextEdit*>(field);
      QTest::mouseClick(plain ? plain->viewport() : field, Qt::MiddleButton, {}, QPoint(4, 4));
      const QString after = TextOf(field);
      EXPECT_EQ(after.size(), before.size() + 3 * pasted.size()) << what << " into " << NameOf(field);
      EXPECT_EQ(after.count(pasted.isEmpty() ? QString("\x01") : pasted), pasted.isEmpty() ? 0 : 3)
          << what << " into " << NameOf(field);
      SetTextOf(field, before);
    }
  }

  std::vector<QWidget*> fields;
};

TEST_F(X11ClipboardTest, PastesFromEveryKindOfOwnerOrNone) {
  // The display is fresh: no one owns either selection yet.
  ASSERT_TRUE(Offers(""));
  PasteEverywhere("a clipboard never owned", "");

  {
    Owner owner("image");
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(Offers("image/png"));
    PasteEverywhere("an image only", "");
  }
  {
    Owner owner("html");
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(Offers("text/html"));
    PasteEverywhere("rich text only", "");
  }
  {
    // The keys and the click reach the X11 selections.
    Owner owner("text");
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(Offers("text/plain"));
    PasteEverywhere("text", "貼付");
    owner.Kill();
    ASSERT_TRUE(Offers(""));
    PasteEverywhere("text whose owner was killed", "");
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace mivona

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--own") == 0) {
    QApplication app(argc, argv);
    const QString kind = QString::fromLatin1(argv[2]);
    QApplication::clipboard()->setMimeData(mivona::Holding(kind), QClipboard::Clipboard);
    QApplication::clipboard()->setMimeData(mivona::Holding(kind), QClipboard::Selection);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
  }
  return mivona::testing::RunWidgetTests(argc, argv);
}
