// The main window's commands through its buttons: the clock, the questions, a message, the switches, printing
// and clearing.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, TheClockRefreshesTheDateEverySecond) {
  auto* date = Find<QLineEdit>("txtDate");
  date->setText("typed");
  // The clock is a fake whose text the test sets; the window picks it up on its next refresh.
  clock.text = u"2026/12/13 9:05:08";
  // The wait allows 1.5 s, a little over one refresh period, and ends as soon as the typed text is
  // replaced.
  EXPECT_TRUE(QTest::qWaitFor([&] { return date->text() != "typed"; }, 1500));
  EXPECT_EQ(date->text(), "2026/12/13 9:05:08");
  EXPECT_EQ(pad.dateText, u"2026/12/13 9:05:08");
}

TEST_F(MainWindowTest, EveryCommandAsksItsOwnQuestion) {
  struct Row {
    const char* control;
    const char16_t* question;
  };
  // Every question is answered No, so no command goes on to act: nothing prints and the window
  // stays shown.
  dialogs = FakeDialogs(kNo);
  for (const Row& row :
       {Row{"btnInput", u"メモ内容にメッセージを追加しますか？"},
        Row{"btnNew", u"選択欄に表示されているメッセージを消去しますか？"},
        Row{"btnOpen", u"ファイルを読み込みますか？"}, Row{"btnPrint", u"印刷をしますか？"},
        Row{"btnClear", u"メモ内容を消去しますか？"}, Row{"btnExit", u"Mivonaを終了しますか？"},
        Row{"meiPrint", u"印刷をしますか？"}, Row{"meiExit", u"Mivonaを終了しますか？"}}) {
    dialogs.shown.clear();
    // meiPrint and meiExit are menu actions; the other names are buttons, so the lookup picks the
    // route.
    if (auto* action = window->findChild<QAction*>(row.control))
      action->trigger();
    else
      Click(row.control);
    ASSERT_EQ(dialogs.shown.size(), 1u) << row.control;
    EXPECT_EQ(dialogs.shown[0], (FakeDialogs::Shown{row.question, 260, u"Mivona "})) << row.control;
  }
  // Unlocked, the save button asks too.
  Click("btnFileEnable");
  dialogs.shown.clear();
  Click("btnSave");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを書き込みますか？");
  EXPECT_TRUE(printer.printed.empty());
  EXPECT_TRUE(window->isVisible());
}

// Tab to a button, press Enter or the keypad's Enter: its command runs, as
// with a click.
TEST_F(MainWindowTest, EnterAndTheKeypadsEnterPressTheFocusedButton) {
  dialogs = FakeDialogs(kNo);
  Click("btnFileEnable");  // btnSave takes the focus only while enabled
  const std::pair<const char*, const char16_t*> asking[] = {
      {"btnInput", u"メモ内容にメッセージを追加しますか？"},
      {"btnNew", u"選択欄に表示されているメッセージを消去しますか？"},
      {"btnOpen", u"ファイルを読み込みますか？"},
      {"btnSave", u"ファイルを書き込みますか？"},
      {"btnPrint", u"印刷をしますか？"},
      {"btnClear", u"メモ内容を消去しますか？"},
      {"btnExit", u"Mivonaを終了しますか？"}};
  // The toggles ask nothing: their captions change.
  const struct {
    const char* name;
    QString caption, pressed;
  } toggling[] = {{"btnCheck", "チェック全解除", "チェック全選択"},
                  {"btnFileEnable", "書き込み禁止", "書き込み許可"}};
  // Focuses the button as Tab does and presses key where the focus is.
  auto press = [](QPushButton* button, const EnterKey& key) {
    button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), button);
    // The key goes to whatever holds the focus, not to button, so a focus that landed elsewhere
    // shows up as a failure.
    QTest::keyClick(QApplication::focusWidget(), key.first, key.second);
  };
  for (const auto& key : kEnterKeys) {
    SCOPED_TRACE(QKeySequence(key.first).toString().toStdString());
    for (const auto& [name, question] : asking) {
      dialogs.shown.clear();
      press(Find<QPushButton>(name), key);
      ASSERT_EQ(dialogs.shown.size(), 1u) << name;
      EXPECT_EQ(dialogs.shown[0].text, question) << name;
    }
    // Each toggle is pressed twice, so its caption ends as it began for the next Enter key.
    for (const auto& toggle : toggling) {
      auto* button = Find<QPushButton>(toggle.name);
      ASSERT_EQ(button->text(), toggle.caption);
      press(button, key);
      EXPECT_EQ(button->text(), toggle.pressed);
      press(button, key);
      EXPECT_EQ(button->text(), toggle.caption);
    }
  }
  EXPECT_TRUE(printer.printed.empty());
  EXPECT_EQ(MemoShown(), "");
}

TEST_F(MainWindowTest, AddMessageComposesFromTheWidgets) {
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "Tanaka");
  QTest::keyClicks(Find<QComboBox>("cmbTel"), "123");
  QTest::mouseClick(Find<QCheckBox>("chkSelect(0)"), Qt::LeftButton);
  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "note");
  Click("btnInput");
  EXPECT_EQ(
      MemoShown(),
      "note\n--------------------\n--------------------\nTanakaから\n連絡先：123\n--------------------\n");
  // The editor shows plain line ends while pad.memo holds them as CR LF.
  EXPECT_EQ(pad.memo.Text(),
            u"note\r\n--------------------\r\n--------------------\r\nTanakaから\r\n連絡先：123\r\n----------"
            u"----------\r\n");
  auto* who = Find<QComboBox>("cmbWho");
  // The new name goes first and becomes current, ahead of the two entries already listed.
  ASSERT_EQ(who->count(), 3);
  EXPECT_EQ(who->itemText(0), "Tanaka");
  EXPECT_EQ(who->currentText(), "Tanaka");
  EXPECT_EQ(Find<QComboBox>("cmbTel")->itemText(0), "123");

  // Picking an older entry keeps the list as it is.
  who->setCurrentIndex(2);
  // Adding with an existing entry chosen neither moves it to the front nor adds a copy.
  Click("btnInput");
  EXPECT_EQ(who->count(), 3);
  EXPECT_EQ(who->itemText(2), "鈴木");
  EXPECT_EQ(who->currentText(), "鈴木");
}

TEST_F(MainWindowTest, TogglesAndClear) {
  Click("btnCheck");
  EXPECT_EQ(Find<QPushButton>("btnCheck")->text(), "チェック全選択");
  // The first btnCheck press clears all eight chkSelect boxes; the second checks them again.
  for (int i = 0; i < 8; ++i)
    EXPECT_FALSE(Find<QCheckBox>(QString("chkSelect(%1)").arg(i).toLatin1())->isChecked());
  Click("btnCheck");
  EXPECT_EQ(Find<QPushButton>("btnCheck")->text(), "チェック全解除");
  EXPECT_TRUE(Find<QCheckBox>("chkSelect(7)")->isChecked());

  Click("btnFileEnable");
  EXPECT_TRUE(Find("btnSave")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("btnFileEnable")->text(), "書き込み禁止");
  EXPECT_EQ(pad.writeLock, 0.0f);
  Click("btnFileEnable");
  EXPECT_FALSE(Find("btnSave")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("btnFileEnable")->text(), "書き込み許可");

  QTest::keyClicks(Find<QComboBox>("cmbWho"), "A");
  QTest::keyClicks(Find<QComboBox>("cmbTel"), "T");
  // btnNew empties cmbWho but leaves cmbTel as typed.
  Click("btnNew");
  EXPECT_EQ(Find<QComboBox>("cmbWho")->currentText(), "");
  EXPECT_EQ(Find<QComboBox>("cmbTel")->currentText(), "T");

  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "memo");
  Click("btnClear");
  EXPECT_EQ(MemoShown(), "");
  EXPECT_EQ(pad.memo.Text(), u"");
}

TEST_F(MainWindowTest, PrintingSendsTheTypedMemoAndOneLineEnd) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "abc");
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "def");
  Click("btnPrint");
  // The printer gets the memo with CR LF and one line end added, while pad.memo keeps the text
  // without it.
  EXPECT_EQ(printer.printed, std::vector<std::u16string>{u"abc\r\ndef\r\n"});
  EXPECT_EQ(pad.memo.Text(), u"abc\r\ndef");

  // A printer that fails: the box, and its answer kept.
  printer.works = false;
  dialogs.shown.clear();
  window->findChild<QAction*>("meiPrint")->trigger();
  // The first dialog is the question; the second is the error from the failing printer.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"印刷ができませんでした。", 48, u"印刷エラー"}));
  EXPECT_EQ(pad.lastAnswer, 1.0f);
  // The failing printer recorded nothing, so only the earlier print remains.
  EXPECT_EQ(printer.printed.size(), 1u);
}

TEST_F(MainWindowTest, ClearingAnsweredNoKeepsTheMemo) {
  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "keep me");
  // One No is queued for the clear question, and no further dialog follows.
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");
  EXPECT_EQ(MemoShown(), "keep me");
  EXPECT_EQ(pad.memo.Text(), u"keep me");
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

}  // namespace
}  // namespace mivona
