// The slot fields: one line each, and entries taken out of their lists and put back.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, ShiftDeleteInTheOpenListRemovesTheHighlightedEntry) {
  auto kept = [&] { return ParseJournal(testing::ReadBytes(Journal())).phrases; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Journal()); }, 2000));
  pad.slots[kWho].AddEntry(u"佐藤");
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // shows the pad, and with it the new entry
  auto* who = Find<QComboBox>("cmbWho");
  ASSERT_EQ(who->count(), 3);
  who->lineEdit()->setFocus();
  QTest::keyClicks(who->lineEdit(), "Kato");

  who->showPopup();
  QAbstractItemView* list = who->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
  list->setCurrentIndex(who->model()->index(1, 0));
  // Screen readers hear what the list view tells them of its model and its
  // highlight: one row removed, then the one entry highlighted after it.
  QSignalSpy removedRows(who->model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(who->model(), &QAbstractItemModel::modelReset);
  std::vector<int> highlights;
  QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                   [&](const QModelIndex& now) { highlights.push_back(now.row()); });
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"佐藤"}));
  EXPECT_EQ(kept(), (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}})) << "not on disk before the next event";
  ASSERT_EQ(who->count(), 2);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->currentIndex().row(), 1) << "the next entry is highlighted";
  EXPECT_EQ(who->currentText(), "Kato");
  ASSERT_EQ(removedRows.count(), 1);
  EXPECT_EQ(removedRows[0][1].toInt(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(highlights.back(), 1);
  EXPECT_EQ(std::count_if(highlights.begin(), highlights.end(), [](int row) { return row >= 0; }), 1)
      << "another entry was highlighted on the way";

  // Delete without Shift removes nothing; at the end the entry before is highlighted.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(who->count(), 2);
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
  EXPECT_EQ(list->currentIndex().row(), 0);
  // The only entry: the list is empty, and closes.
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(pad.slots[kWho].EntryCount(), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
  EXPECT_EQ(who->currentText(), "Kato");
  EXPECT_EQ(kept().size(), 3u);

  // Ctrl+Z still undoes the typing, not a removal.
  QTest::keyClick(who->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(who->currentText(), "Kato");
  EXPECT_EQ(pad.slots[kWho].EntryCount(), 0u);

  // The exit writes the lists without the entries.
  Click("btnExit");
  MemoPad reloaded;
  HistoryFile history;
  ASSERT_EQ(LoadPhraseHistory(reloaded, history), HistoryLoad::kLoaded);
  EXPECT_EQ(reloaded.slots[kWho].EntryCount(), 0u);
}

TEST_F(MainWindowTest, TheFieldMenuRemovesTheEntryOfItsTextAndPutsItBack) {
  // The toolkit's own texts in Japanese, as the program loads them.
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  PrepareApplication(*qApp);
  QLocale::setDefault(old);
  auto kept = [&] { return ParseJournal(testing::ReadBytes(Journal())).phrases; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Journal()); }, 2000));
  auto* who = Find<QComboBox>("cmbWho");
  QLineEdit* field = who->lineEdit();
  // Opens the field's menu as a right click does; gives its items' texts
  // and whether each is enabled.
  auto openMenu = [&]() -> QMenu* {
    QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(),
                            field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  auto items = [](const QMenu* menu) {
    std::vector<std::pair<QString, bool>> texts;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) texts.emplace_back(action->text(), action->isEnabled());
    return texts;
  };
  const QString removeItem = "この候補を履歴から削除(&D)";
  const QString undoItem = "削除した候補を元に戻す(&Z)";

  field->setFocus();
  QInputMethodEvent typed;  // Japanese comes from an input method
  typed.setCommitString("鈴木");
  QApplication::sendEvent(field, &typed);
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  auto shown = items(menu);
  // Qt's own items first, as Qt gives them.
  std::unique_ptr<QMenu> standard(field->createStandardContextMenu());
  auto expected = items(standard.get());
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [](const auto& item) { return item.first.contains("コピー"); }))
      << "the standard items are not in Japanese: " << expected.front().first.toStdString();
  expected.emplace_back(removeItem, true);
  expected.emplace_back(undoItem, false);
  EXPECT_EQ(shown, expected);
  QTest::keyClick(menu, 'd');
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
  EXPECT_EQ(who->count(), 1);
  EXPECT_EQ(field->text(), "鈴木");
  EXPECT_EQ(kept(), (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}}));

  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  shown = items(menu);
  EXPECT_EQ(shown[shown.size() - 2], std::make_pair(removeItem, false)) << "the text is in the list no more";
  EXPECT_EQ(shown.back(), std::make_pair(undoItem, true));
  QTest::keyClick(menu, 'z');
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"鈴木"}));
  EXPECT_EQ(who->count(), 2);
  EXPECT_EQ(who->itemText(1), "鈴木");
  EXPECT_EQ(field->text(), "鈴木");
  EXPECT_TRUE(kept().empty());

  // Another slot has nothing to undo; the field's text decides what the item removes.
  auto* tel = Find<QComboBox>("cmbTel");
  field = tel->lineEdit();
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  shown = items(menu);
  EXPECT_EQ(shown[shown.size() - 2], std::make_pair(removeItem, false));
  EXPECT_EQ(shown.back(), std::make_pair(undoItem, false));
  menu->close();
}

// Text reaches a slot field by every way a user has; none leaves a line break in it.
TEST_F(MainWindowTest, SlotFieldsHoldOneLineHoweverTextArrives) {
  auto* who = Find<QComboBox>("cmbWho");
  struct Case {
    const char* way;
    QString text;
    QString expected;
  };
  const auto paste = [&](const QString& text) {
    QApplication::clipboard()->setText(text);
    who->lineEdit()->paste();
  };
  const auto drop = [&](const QString& text) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at = who->lineEdit()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(who->lineEdit(), &enter);
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(who->lineEdit(), &event);
  };
  const auto commit = [&](const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(who->lineEdit(), &event);
  };
  const auto pick = [&](const QString& text) {
    pad.slots[kWho].AddEntry(FromQt(text), 0);
    dialogs.SetNextAnswers({kNo});
    Click("btnClear");  // shows the pad, and with it the new entry
    who->setCurrentIndex(0);
  };
  for (const auto& [way, act] : std::vector<std::pair<const char*, std::function<void(const QString&)>>>{
           {"paste", paste}, {"drop", drop}, {"commit", commit}, {"pick", pick}}) {
    for (const Case& c : {Case{way, "田中\n", "田中"}, Case{way, "x\r\n,", "x ,"},
                          Case{way, "\u2028a\u2029\n\rb\r", "a b"}}) {
      who->clearEditText();
      act(c.text);
      EXPECT_EQ(who->currentText(), c.expected) << way << ": " << c.text.toStdString();
    }
  }

  // The list entries made up above have line breaks no real entry can have.
  while (pad.slots[kWho].EntryCount() > 2) pad.slots[kWho].RemoveEntry(0);

  // A pasted line end never reaches the message or the history file.
  who->clearEditText();
  paste("x\n,");
  Find<QComboBox>("cmbTel")->setEditText("内線5");
  Click("btnInput");
  EXPECT_NE(pad.memo.Text().find(u"\r\nx ,から\r\n"), std::u16string::npos);
  EXPECT_EQ(pad.slots[kWho].Entry(0), u"x ,");
  Click("btnExit");
  MemoPad reloaded;
  HistoryFile history;
  ASSERT_EQ(LoadPhraseHistory(reloaded, history), HistoryLoad::kLoaded);
  EXPECT_EQ(reloaded.slots[kWho].Entry(0), u"x ,");
  EXPECT_EQ(reloaded.slots[kTel].Entries(), std::vector<std::u16string>{u"内線5"});
}

}  // namespace
}  // namespace mivona
