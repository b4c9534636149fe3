// The help window and the version dialog.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

// Between the two triggers the file is rewritten, yet the text stays as first read, so a second
// meiHelp only raises the one HelpWindow. Only a window made after cmdExit reads the file again.
TEST_F(MainWindowTest, HelpReadsTheFileWhenItOpensNotWhenRaised) {
  testing::WriteBytes(dir / "Readme.txt", "\x83\x77\x83\x8B\x83\x76\r\nline 2");  // ヘルプ
  window->findChild<QAction*>("meiHelp")->trigger();
  // pad.hlp is 1 once the help opens and is still 1 after cmdExit closes it, as checked further
  // down.
  EXPECT_EQ(pad.hlp, 1.0f);
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  auto* text = help->findChild<QPlainTextEdit*>("txtHelp");
  EXPECT_EQ(text->toPlainText(), "ヘルプ\nline 2\n");

  testing::WriteBytes(dir / "Readme.txt", "changed");
  window->findChild<QAction*>("meiHelp")->trigger();
  EXPECT_EQ(window->findChildren<HelpWindow*>().size(), 1);
  EXPECT_EQ(text->toPlainText(), "ヘルプ\nline 2\n");

  QTest::mouseClick(help->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
  // Running pending events and then flushing DeferredDelete lets a deletion that closing queued
  // take place, so findChild must return nullptr right after.
  QTest::qWait(0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->findChild<HelpWindow*>("Helper"), nullptr);
  EXPECT_EQ(pad.hlp, 1.0f);
  window->findChild<QAction*>("meiHelp")->trigger();
  EXPECT_EQ(window->findChild<HelpWindow*>("Helper")->findChild<QPlainTextEdit*>("txtHelp")->toPlainText(),
            "changed\n");
  EXPECT_TRUE(dialogs.shown.empty());

  // Both exit paths close it.
  window->close();
  // Either outcome passes: the help window is gone, or it still exists but is hidden.
  EXPECT_FALSE(window->findChild<HelpWindow*>("Helper") &&
               window->findChild<HelpWindow*>("Helper")->isVisible());
}

TEST_F(MainWindowTest, TabInTheHelpTextMovesTheFocus) {
  testing::WriteBytes(dir / "Readme.txt", "help\r\n");
  window->findChild<QAction*>("meiHelp")->trigger();
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  auto* text = help->findChild<QPlainTextEdit*>("txtHelp");
  EXPECT_EQ(help->focusWidget(), text);
  // Tab moves the focus from the text to cmdExit instead of typing a tab character, as the
  // unchanged text shows.
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(help->focusWidget(), help->findChild<QPushButton*>("cmdExit"));
  EXPECT_EQ(text->toPlainText(), "help\n");
}

// Enter and the keypad's Enter press the focused 閉じる of the help window
// and OK of the version dialog.
TEST_F(MainWindowTest, EnterPressesTheFocusedButtonOfTheHelpAndVersionWindows) {
  testing::WriteBytes(dir / "Readme.txt", "help\r\n");
  // Each pass opens a fresh help window, since the previous pass closed it with the key.
  for (const auto& key : kEnterKeys) {
    SCOPED_TRACE(QKeySequence(key.first).toString().toStdString());
    window->findChild<QAction*>("meiHelp")->trigger();
    // A QPointer turns null when its window is deleted, so the check after the key holds whether
    // closing hides or deletes the window.
    QPointer<HelpWindow> help = window->findChild<HelpWindow*>("Helper");
    ASSERT_NE(help, nullptr);
    // QApplication::focusWidget reports focus only in the active window, so the help is made
    // active before focusing cmdExit.
    QApplication::setActiveWindow(help);
    auto* close = help->findChild<QPushButton*>("cmdExit");
    close->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), close);
    QTest::keyClick(close, key.first, key.second);
    EXPECT_TRUE(help.isNull() || !help->isVisible());
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    bool accepted = false;
    // The lambda works on the version dialog while it is modal. If OK cannot take the focus, the
    // dialog is rejected so the modal loop ends with a recorded failure.
    testing::ModalAnswer<QDialog> answer([&](QDialog* dialog) {
      auto* ok = dialog->findChild<QPushButton*>("btnVerOk");
      QApplication::setActiveWindow(dialog);
      ok->setFocus(Qt::TabFocusReason);
      // accepted only turns true through QDialog::accepted, so a reject or a plain close does not
      // count as pressing OK.
      QObject::connect(dialog, &QDialog::accepted, [&] { accepted = true; });
      if (QApplication::focusWidget() != ok) {
        ADD_FAILURE() << "OK took no focus";
        dialog->reject();
        return;
      }
      QTest::keyClick(ok, key.first, key.second);
    });
    window->findChild<QAction*>("meiVaresion")->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(accepted);
  }
  // The memo stays empty, so neither Enter reached the main window's editor.
  EXPECT_EQ(MemoShown(), "");
}

TEST_F(MainWindowTest, MissingHelpFileSaysSoAndOpensEmpty) {
  // No Readme.txt is written here, so a read error is shown once and the help window still opens,
  // with empty text.
  window->findChild<QAction*>("meiHelp")->trigger();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0],
            (FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->findChild<QPlainTextEdit*>("txtHelp")->toPlainText(), "");
}

TEST_F(MainWindowTest, VersionDialogIsModalAndNamesTheVersion) {
  QString name, title;
  double points = 0;
  bool modal = false;
  // The lambda records the dialog's properties while it is modal, then clicks OK; once trigger
  // returns, no modal widget may remain.
  testing::ModalAnswer<QDialog> answer([&](QDialog* dialog) {
    modal = dialog->isModal();
    title = dialog->windowTitle();
    auto* label = dialog->findChild<QLabel*>("labPrName");
    name = label->text();
    points = label->font().pointSizeF();
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnVerOk"), Qt::LeftButton);
  });
  window->findChild<QAction*>("meiVaresion")->trigger();
  EXPECT_TRUE(answer.answered());
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(name, "Mivona  ver1.3");
  EXPECT_DOUBLE_EQ(points, 20.25);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The pixels that the memo sheet of the program icon touches at a size:
// (4, 2) to (28, 30) on its 32 × 32 grid.
QRect SheetOf(int size) {
  // u is pixels per grid step. At 16, u = 0.5 gives QRect(2, 1, 12, 14). At 24, u = 0.75 gives (3,
  // 1.5, 18, 21), which toAlignedRect widens to QRect(3, 1, 18, 22).
  const qreal u = size / 32.0;
  return QRectF(4 * u, 2 * u, 24 * u, 28 * u).toAlignedRect();
}

// The pixels of image's square at at, size × size, that lie outside the
// icon's sheet and are not colour, as "x,y #argb" (at most a few).
QStringList StrayPixels(const QImage& image, QPoint at, int size, QRgb colour) {
  QStringList stray;
  const QRect sheet = SheetOf(size);
  // Pixels are read at at + (x, y), but the sheet test uses (x, y), because SheetOf is relative to
  // the icon's own top left.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const QRgb pixel = image.pixel(at + QPoint(x, y));
      // Every pixel is still scanned, but only the first five strays are kept, so a failure
      // message stays short.
      if (!sheet.contains(x, y) && pixel != colour && stray.size() < 5)
        stray << QString("%1,%2 #%3").arg(x).arg(y).arg(pixel, 8, 16, QLatin1Char('0'));
    }
  return stray;
}

// The splash's and the version dialog's Image1 show the icon over their
// window's own background: around the sheet nothing else is drawn.
TEST(ProgramIcon, ImagesShowTheSheetOverTheWindowsBackground) {
  SplashWindow splash;
  VersionDialog version(nullptr);
  for (QWidget* window : {static_cast<QWidget*>(&splash), static_cast<QWidget*>(&version)}) {
    SCOPED_TRACE(window->objectName().toStdString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto* image = window->findChild<QLabel*>("Image1");
    ASSERT_NE(image, nullptr);
    // The label is 32 × 32, so the 32-pixel square that StrayPixels scans covers exactly the
    // label.
    EXPECT_EQ(image->size(), QSize(32, 32));
    const QImage shown = window->grab().toImage();
    // mapTo gives the label's top left in the window, matching the grabbed image's coordinates.
    const QPoint at = image->mapTo(window, QPoint(0, 0));
    const QRgb background = window->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(StrayPixels(shown, at, 32, background), QStringList());
    // The sheet itself is there: white inside its grey edge.
    EXPECT_EQ(shown.pixel(at + QPoint(16, 26)), qRgb(255, 255, 255));
    window->close();
  }
}

// Every picture of the icon file that the Windows program carries is the
// sheet on full transparency: no pixel around it is anything else.
TEST(ProgramIcon, IconFilePicturesAreTheSheetOnTransparency) {
  QFile file(QStringLiteral(MIVONA_ICON_FILE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << MIVONA_ICON_FILE;
  const QByteArray ico = file.readAll();
  // read builds a little-endian unsigned value from bytes bytes starting at at: 0x07 0x00 at
  // offset 4 gives 7.
  auto read = [&](qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<quint8>(ico.at(at + i));
    return value;
  };
  ASSERT_GE(ico.size(), 6);
  // The ICO header is six bytes, with the picture count at offset 4.
  const quint32 count = read(4, 2);
  std::vector<int> sizes;
  for (quint32 i = 0; i < count; ++i) {
    // Directory entries of 16 bytes follow the header, so entry 2 starts at 6 + 32 = 38.
    const qsizetype entry = 6 + 16 * i;
    // A width byte of 0 stands for 256 in the ICO format.
    const int size = ico.at(entry) == 0 ? 256 : static_cast<quint8>(ico.at(entry));
    sizes.push_back(size);
    SCOPED_TRACE(size);
    // Each entry gives its data's byte count at +8 and its offset at +12. The converted image
    // returns ARGB with alpha from pixel().
    const QImage picture = QImage::fromData(ico.mid(read(entry + 12, 4), read(entry + 8, 4)))
                               .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(size, size));
    // Outside the sheet, every pixel must be exactly transparent black, so a colour under zero
    // alpha also counts as stray.
    EXPECT_EQ(StrayPixels(picture, QPoint(0, 0), size, qRgba(0, 0, 0, 0)), QStringList());
    EXPECT_EQ(qAlpha(picture.pixel(SheetOf(size).center())), 255);
  }
  // The sizes are compared in the order the file lists them.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace mivona
