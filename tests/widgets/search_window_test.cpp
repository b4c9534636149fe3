// The search window over the office's memos, from the File menu.

#include "ui/search_window.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include "files/cp932.h"
#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

const std::u16string kSep = u"--------------------";

std::u16string Framed(const std::u16string& date, std::initializer_list<std::u16string> phrases) {
  std::u16string text = kSep + u"\r\n" + date + u"\r\n" + kSep + u"\r\n";
  for (const auto& phrase : phrases) text += phrase + u"\r\n";
  return text + kSep + u"\r\n";
}

class SearchWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::filesystem::create_directory(dir.path() / "2025");
    testing::WriteBytes(dir / "calls.txt",
                        EncodeCp932(u"朝の申し送り\r\n\r\n" +
                                    Framed(u"2026/03/02 9:00:00",
                                           {u"田中からYamadaに", u"見積の件で", u"連絡先：03-1234-5678"}) +
                                    u"\r\n" + Framed(u"2026/03/05 15:30:00", {u"鈴木から", u"納期の件で"})));
    testing::WriteBytes(
        dir / "2025/old.txt",
        EncodeCp932(Framed(u"2025/11/20 10:00:00", {u"ﾀﾅｶ様から", u"０３（１２３４）５６７８"})));
  }

  SearchWindow* OpenSearch() {
    window->findChild<QAction*>("meiSearch")->trigger();
    auto* search = window->findChild<SearchWindow*>("frmSearch");
    EXPECT_NE(search, nullptr);
    return search;
  }
  // Types into the search field and waits until the results of all of it show.
  void Type(SearchWindow* search, const QString& text) {
    QSignalSpy shown(search, &SearchWindow::resultsShown);
    const auto upToDate = [&] { return !shown.isEmpty() && shown.last().at(0).toBool(); };
    // One key a character, as an input method commits them.
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(search->findChild<QLineEdit*>("txtSearch"), &press);
    }
    EXPECT_TRUE(QTest::qWaitFor(upToDate, 10000)) << "no results shown";
    results = shown.count();
  }
  QString Cell(SearchWindow* search, int row, int column) {
    auto* list = search->findChild<QTreeView*>("lstFound");
    return list->model()->index(row, column).data().toString();
  }
  int Rows(SearchWindow* search) { return search->findChild<QTreeView*>("lstFound")->model()->rowCount(); }

  int results = 0;
};

TEST_F(SearchWindowTest, FindsANumberInAnotherFormAndOpensTheMemoAtTheMessage) {
  SearchWindow* search = OpenSearch();
  ASSERT_TRUE(search->isVisible());
  EXPECT_FALSE(search->isModal());
  EXPECT_EQ(search->windowTitle(), "メモの検索");
  EXPECT_EQ(search->parentWidget(), window.get());
  EXPECT_EQ(window->findChild<QAction*>("meiSearch")->shortcut(), QKeySequence("Ctrl+F"));
  auto* field = search->findChild<QLineEdit*>("txtSearch");
  auto* list = search->findChild<QTreeView*>("lstFound");
  auto* preview = search->findChild<QPlainTextEdit*>("txtFoundMessage");
  EXPECT_EQ(field->accessibleName(), "検索する語");
  EXPECT_EQ(list->accessibleName(), "見つかったメッセージ");
  EXPECT_EQ(preview->accessibleName(), "メッセージの内容");
  EXPECT_EQ(search->findChild<QLabel*>("lblFolder")->text(),
            "フォルダ: " + QString::fromStdString(dir.path().string()));

  // Typed in full width with brackets, the number is found in both ways of
  // writing it, the newest first.
  Type(search, "０３（１２３４）５６７８");
  // Each keystroke stopped the search before it: what showed was the last
  // one's, at once and then up to date.
  EXPECT_LE(results, 2);
  ASSERT_EQ(Rows(search), 2);
  EXPECT_EQ(Cell(search, 0, 0), "2026/03/02 9:00:00");
  EXPECT_EQ(Cell(search, 0, 1), "田中からYamadaに");
  EXPECT_EQ(Cell(search, 0, 2), "calls.txt");
  EXPECT_EQ(Cell(search, 1, 1), "ﾀﾅｶ様から");
  EXPECT_EQ(Cell(search, 1, 2), "2025/old.txt");
  EXPECT_EQ(search->findChild<QLabel*>("lblSearchStatus")->text(), "2 件");
  // The whole highlighted message, the number marked in it.
  EXPECT_EQ(preview->toPlainText(),
            "--------------------\n2026/03/02 9:00:00\n--------------------\n田中からYamadaに\n見積の件で\n"
            "連絡先：03-1234-5678\n--------------------\n");
  ASSERT_EQ(preview->extraSelections().size(), 1);
  EXPECT_EQ(preview->extraSelections()[0].cursor.selectedText(), "03-1234-5678");
  // The arrows in the field move through the list.
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 1);
  EXPECT_TRUE(preview->toPlainText().contains("ﾀﾅｶ様から"));
  QTest::keyClick(field, Qt::Key_Up);

  // Enter opens the memo as the file list does: the question, then the memo,
  // the lists and the path field on its file, the cursor at the message.
  dialogs.shown.clear();
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを読み込みますか？");
  EXPECT_TRUE(MemoShown().startsWith("朝の申し送り\n\n--------------------\n2026/03/02"));
  const QString path = QString::fromStdString(dir / "calls.txt");
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), path);
  EXPECT_EQ(pad.memoPath, FromQt(path));
  auto* files = Find<QListWidget>("objFileBox");
  ASSERT_NE(files->currentItem(), nullptr);
  EXPECT_EQ(files->currentItem()->text(), "calls.txt");
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  EXPECT_EQ(memo->textCursor().blockNumber(), 2);
  EXPECT_EQ(memo->textCursor().positionInBlock(), 0);

  // A message of a memo in a subfolder: the lists go into that folder.
  QTest::keyClick(field, Qt::Key_Down);
  const QPoint second = list->visualRect(list->currentIndex()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir / "2025/old.txt"));
  EXPECT_EQ(files->currentItem()->text(), "old.txt");
  EXPECT_EQ(memo->textCursor().blockNumber(), 0);

  // Escape closes the window; opened again it keeps what was typed.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(OpenSearch(), search);
  EXPECT_TRUE(search->isVisible());
  EXPECT_EQ(field->selectedText(), "０３（１２３４）５６７８");
}

TEST_F(SearchWindowTest, ShowsWhatOtherDesksSavedAndHowManyFilesCouldNotBeRead) {
  SearchWindow* search = OpenSearch();
  Type(search, "鈴木");
  ASSERT_EQ(Rows(search), 1);
  // Another desk saves a message and a file that cannot be read appears.
  testing::WriteBytes(dir / "2025/new.txt", EncodeCp932(Framed(u"2026/04/01 8:00:00", {u"鈴木様から"})));
  std::filesystem::create_symlink(dir.path() / "loop.txt", dir.path() / "loop.txt");
  Type(search, " ");  // the same words: searched again all the same
  ASSERT_EQ(Rows(search), 2);
  EXPECT_EQ(Cell(search, 0, 1), "鈴木様から");
  EXPECT_EQ(search->findChild<QLabel*>("lblSearchStatus")->text(), "2 件　読めなかったファイル: 1");

  // Nothing found: no rows, no preview; an emptied field shows nothing.
  Type(search, "請求書");
  EXPECT_EQ(Rows(search), 0);
  EXPECT_TRUE(search->findChild<QPlainTextEdit*>("txtFoundMessage")->toPlainText().isEmpty());
  auto* field = search->findChild<QLineEdit*>("txtSearch");
  field->selectAll();
  QSignalSpy shown(search, &SearchWindow::resultsShown);
  QTest::keyClick(field, Qt::Key_Backspace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().at(0).toBool(); }, 10000));
  EXPECT_EQ(Rows(search), 0);
}

TEST_F(SearchWindowTest, SaysWhenOnlyPartOfTheFolderWasSearched) {
  // Room for the newest file only: calls.txt, not the year-old 2025/old.txt.
  std::filesystem::last_write_time(
      dir.path() / "2025/old.txt",
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  SearchWindow search(window.get(), SearchLimits{100, std::filesystem::file_size(dir.path() / "calls.txt")});
  search.show();
  search.SetFolder(FromQt(QString::fromStdString(dir.path().string())));
  Type(&search, "から");
  EXPECT_EQ(Rows(&search), 2);
  EXPECT_EQ(search.findChild<QLabel*>("lblSearchStatus")->text(),
            "2 件　フォルダが大きすぎるため、新しいファイルから一部だけを検索しました");
}

TEST_F(SearchWindowTest, AnsweringNoOpensNothing) {
  SearchWindow* search = OpenSearch();
  Type(search, "田中");
  const QString before = MemoShown();
  dialogs.SetNextAnswers({kNo});
  QTest::keyClick(search->findChild<QLineEdit*>("txtSearch"), Qt::Key_Return);
  EXPECT_EQ(MemoShown(), before);
  EXPECT_TRUE(search->isVisible());
}

}  // namespace
}  // namespace mivona
