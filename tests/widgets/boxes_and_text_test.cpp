// The message boxes, the toolkit's language, the date's text and the memo's line ends.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST(Application, ToolkitTextsAreJapaneseUnderAJapaneseLocale) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  PrepareApplication(*qApp);
  const QString copy = QCoreApplication::translate("QLineEdit", "&Copy");
  QLocale::setDefault(old);
  EXPECT_TRUE(copy.contains("コピー")) << copy.toStdString();
}

TEST(GeneralDate, FollowsTheLocale) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)), japanese),
            "2026/12/13 9:05:07");
  // Month and day keep two digits; the hour has none to spare.
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2027, 1, 2), QTime(8, 4, 3)), japanese), "2027/01/02 8:04:03");
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 0)), japanese), "2026/12/13");
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1)), japanese),
            "2026/12/13 0:00:01");
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 1, 2), QTime(15, 4, 5)),
                              QLocale(QLocale::English, QLocale::UnitedStates)),
            "1/2/26 3:04:05 PM");
}

TEST(MemoText, ConvertsLineEndsBothWays) {
  const std::u16string memo = u"a\r\n\r\n田中\r\nb";
  EXPECT_EQ(MemoToEditorText(memo), "a\n\n田中\nb");
  QPlainTextEdit editor;
  editor.setPlainText(MemoToEditorText(memo));
  EXPECT_EQ(EditorTextToMemo(editor.document()->toRawText()), memo);
}

using MessageBoxAnswer = testing::ModalAnswer<QMessageBox>;

TEST(ModalAnswer, FailsTheTestWhenNoBoxComes) {
  EXPECT_NONFATAL_FAILURE({ MessageBoxAnswer answer([](QMessageBox*) {}, 100); },
                          "no modal QMessageBox came");
  // A modal window of another kind is closed rather than waited on for ever.
  EXPECT_NONFATAL_FAILURE(
      {
        MessageBoxAnswer answer([](QMessageBox*) {}, 100);
        QDialog other;
        other.exec();
      },
      "no modal QMessageBox came");
}

TEST(QtDialogs, ReturnCodesFollowTheButtons) {
  struct Case {
    int style;
    QString button;  // clicked; empty: the key is pressed
    int key;
    int code;
    QMessageBox::Icon icon;
  };
  QtDialogs dialogs;
  for (const Case& c : {Case{260, "はい(&Y)", 0, kYes, QMessageBox::NoIcon},
                        Case{260, "", Qt::Key_Return, kNo, QMessageBox::NoIcon},
                        Case{260, "", Qt::Key_Enter, kNo, QMessageBox::NoIcon},
                        Case{53, "再試行(&R)", 0, kRetry, QMessageBox::Warning},
                        Case{53, "", Qt::Key_Escape, kCancel, QMessageBox::Warning},
                        Case{16, "", Qt::Key_Return, kOk, QMessageBox::Critical},
                        Case{48, "", Qt::Key_Escape, kOk, QMessageBox::Warning}}) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    MessageBoxAnswer answer([&icon, c](QMessageBox* box) {
      icon = box->icon();
      if (c.button.isEmpty()) {
        QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == c.button) b->click();
    });
    EXPECT_EQ(dialogs.ShowBox(u"text", c.style, u"title"), c.code) << c.style << " " << c.key;
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(icon, c.icon) << c.style;
  }
}

// The program's end closes a box under way, as a termination signal does:
// that is no answer, not the Escape button's.
// The box is shown from the application's own event loop, as the program
// shows its boxes: an exit outside it would leave every later event loop
// of the process ending at once, and with it the next case's box.
TEST(QtDialogs, ABoxEndedByTheProgramsEndIsNoAnswer) {
  QtDialogs dialogs;
  MessageBoxAnswer answer([](QMessageBox*) { QCoreApplication::exit(0); });
  int code = -1;
  QTimer::singleShot(0, qApp,
                     [&] { code = dialogs.ShowBox(u"text", kStyleYesNo | kIconQuestion, u"title"); });
  QCoreApplication::exec();
  EXPECT_EQ(code, kNoAnswer);
  EXPECT_TRUE(answer.answered());
}

TEST(QtDialogs, ConfirmHasTheJapaneseButtonsWithNoAsDefault) {
  QtDialogs dialogs;
  QString title, defaultButton;
  QStringList buttons;
  MessageBoxAnswer answer([&](QMessageBox* box) {
    title = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    defaultButton = box->defaultButton()->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_FALSE(Confirm(dialogs, u"印刷をしますか？"));
  EXPECT_EQ(title, "Mivona ");
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"いいえ(&N)", "はい(&Y)"}));
  EXPECT_EQ(defaultButton, "いいえ(&N)");
}

// A box may name a folder, whatever its name holds: markup in it is shown
// as it stands, never taken for rich text.
TEST(QtDialogs, TextIsShownAsItStands) {
  QtDialogs dialogs;
  Qt::TextFormat format = Qt::AutoText;
  MessageBoxAnswer answer([&](QMessageBox* box) {
    format = box->textFormat();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  dialogs.ShowBox(u"<b>/srv/<img src=x></b>", kStyleDriveError, u"Mivona");
  EXPECT_TRUE(answer.answered());
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace mivona
