#pragma once

// What the widget tests share: the shown main window in a folder of its own,
// on a desktop that activates list items with one click.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <set>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "support/qt_test_support.h"
#include "support/test_support.h"
#include "ui/application.h"
#include "ui/control_drag.h"
#include "ui/design_font.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/memo_editor.h"
#include "ui/program_icon.h"
#include "ui/qt_clock.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_text.h"
#include "ui/splash_window.h"
#include "ui/version_dialog.h"

namespace mivona {

using testing::FakeDialogs;
using testing::FakePrinter;
using testing::FixedClock;
using testing::TempFolder;

// A desktop that activates list items with one click.
class SingleClickStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// Enter and the keypad's Enter, as a key and its modifiers.
using EnterKey = std::pair<Qt::Key, Qt::KeyboardModifiers>;
inline const EnterKey kEnterKeys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};

class MainWindowTest : public ::testing::Test, protected testing::WindowInFolder<> {
 protected:
  void SetUp() override {
    testing::WriteBytes(dir / "Mivona.dat",
                        "\x93\x63\x92\x86\r\n\x97\xE9\x96\xD8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
    testing::WriteBytes(dir / "b.txt", "b\r\n");
    testing::WriteBytes(dir / "a.txt", "a\r\n");
    ASSERT_TRUE(Open());
  }
  // The list style goes after the window.
  void TearDown() override { window.reset(); }

  template <typename W = QWidget>
  W* Find(const char* name) {
    W* w = WindowInFolder::Find<W>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
  QString MemoShown() { return Find<MemoEditor>("txtTextHyouji")->toPlainText(); }
  // The window's journal, in the state folder the tests' main gave.
  std::string Journal() const { return PlaceJournals(UserStateFolder()).value().first; }

  std::unique_ptr<QProxyStyle> listStyle = std::make_unique<SingleClickStyle>();
};

}  // namespace mivona
