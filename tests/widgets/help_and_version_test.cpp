// The help window and the version dialog.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, HelpReadsTheFileWhenItOpensNotWhenRaised) {
  testing::WriteBytes(dir / "Readme.txt", "\x83\x77\x83\x8B\x83\x76\r\nline 2");  // ヘルプ
  window->findChild<QAction*>("meiHelp")->trigger();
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
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(help->focusWidget(), help->findChild<QPushButton*>("cmdExit"));
  EXPECT_EQ(text->toPlainText(), "help\n");
}

TEST_F(MainWindowTest, MissingHelpFileSaysSoAndOpensEmpty) {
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

}  // namespace
}  // namespace mivona
