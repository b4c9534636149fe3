// The drive, folder and file lists and the memo files they open and save.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, FilesOpenAndSaveThroughTheLists) {
  auto* files = Find<QListWidget>("objFileBox");
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  const QString bPath = QString::fromStdString(dir / "b.txt");
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);

  // Moving the selection with the keys counts as a click.
  files->setFocus();
  QTest::keyClick(files, Qt::Key_Up);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir / "a.txt"));

  // Locked: the second event only sets the path.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "a.txt")));
  EXPECT_TRUE(dialogs.shown.empty());
  Click("btnFileEnable");
  QTest::keyClick(files, Qt::Key_Return);
  EXPECT_EQ(MemoShown(), "a\n");

  // Typing a path changes memoPath with each key; saving lists the new file.
  auto* path = Find<QLineEdit>("txtFileName");
  path->clear();
  QTest::keyClicks(path, QString::fromStdString(dir / "new.txt"));
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "new.txt")));
  Click("btnSave");
  EXPECT_EQ(testing::ReadBytes(dir / "new.txt"), "a\r\n\r\n");
  EXPECT_EQ(files->count(), 3);

  // A failed open leaves the memo.
  path->setText(QString::fromStdString(dir.path().string()));
  Click("btnOpen");
  EXPECT_EQ(MemoShown(), "a\n");
  EXPECT_EQ(dialogs.shown.back().title, u"読み込みエラー");
}

// The names of a folder that are not shown by a hidden dot.
std::set<std::string> VisibleNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename().string());
  return names;
}

// Names from a Windows archive keep their code page 932 bytes; others may
// hold bytes that no encoding decodes. Each is listed, opens and saves back
// to its own file.
TEST_F(MainWindowTest, NamesInCodePage932OrOtherBytesAreListedOpenedAndSavedInPlace) {
  const std::string folder = dir / "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  std::filesystem::create_directory(folder);
  testing::WriteBytes(folder + "/c.txt", "c\r\n");
  testing::WriteBytes(dir / "\x83\x81\x83\x82.txt", "\x83\x81\x83\x82\r\n");  // メモ.txt holding メモ
  testing::WriteBytes(dir / "x\xFF.txt", "bad\r\n");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* files = Find<QListWidget>("objFileBox");
  auto* path = Find<QLineEdit>("txtFileName");
  const QString shownDir = QString::fromStdString(dir.path().string());
  // Choosing the shown folder again reads it anew.
  dirs->setFocus();
  QTest::keyClick(dirs, Qt::Key_Return);
  Click("btnFileEnable");

  const struct {
    QString shown;
    std::string bytes;
    QString memo;
    std::string saved;
  } rows[] = {{"メモ.txt", dir / "\x83\x81\x83\x82.txt", "メモ\n", "\x83\x81\x83\x82\r\n\r\n"},
              {"x?.txt", dir / "x\xFF.txt", "bad\n", "bad\r\n\r\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown.toStdString());
    const QList<QListWidgetItem*> found = files->findItems(row.shown, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    files->setFocus();
    files->setCurrentItem(found[0]);
    EXPECT_EQ(path->text(), shownDir + "/" + row.shown);
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(MemoShown(), row.memo);
    const std::set<std::string> before = VisibleNames(dir.path());
    Click("btnSave");
    EXPECT_EQ(testing::ReadBytes(row.bytes), row.saved);
    EXPECT_EQ(VisibleNames(dir.path()), before);
    EXPECT_EQ(files->count(), 4);
  }

  const QList<QListWidgetItem*> sub = dirs->findItems("フォルダ", Qt::MatchEndsWith);
  ASSERT_EQ(sub.size(), 1);
  dirs->setCurrentItem(sub[0]);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(path->text(), shownDir + "/フォルダ");
  ASSERT_EQ(files->count(), 1);
  files->setCurrentRow(0);
  QTest::keyClick(files, Qt::Key_Return);
  EXPECT_EQ(MemoShown(), "c\n");

  // A name typed after the folder in the path field: the new file goes into
  // that folder, by its bytes, with the typed name in UTF-8.
  path->setFocus();
  path->setCursorPosition(path->text().size());
  path->backspace();
  path->backspace();
  path->backspace();
  path->backspace();
  path->backspace();
  path->insert("新規");  // as an input method commits it
  QTest::keyClicks(path, ".txt");
  EXPECT_EQ(path->text(), shownDir + "/フォルダ/新規.txt");
  Click("btnSave");
  EXPECT_EQ(testing::ReadBytes(folder + "/\xE6\x96\xB0\xE8\xA6\x8F.txt"), "c\r\n\r\n");
  EXPECT_EQ(files->count(), 2);
}

// "メモ.txt" in UTF-8 and in code page 932 are two files: both are listed,
// shown apart, and each entry opens and saves its own file, also where the
// other name is a folder; a file renamed after it was listed is not found,
// and no other file is opened in its place.
TEST_F(MainWindowTest, NamesThatReadTheSameAreListedApartAndEachOpensItsOwnFile) {
  const std::string utf8 = dir / "\xE3\x83\xA1\xE3\x83\xA2.txt", cp932 = dir / "\x83\x81\x83\x82.txt";
  auto* files = Find<QListWidget>("objFileBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* path = Find<QLineEdit>("txtFileName");
  const QString shownDir = QString::fromStdString(dir.path().string());
  Click("btnFileEnable");
  auto reread = [&] {
    dirs->setFocus();
    QTest::keyClick(dirs, Qt::Key_Return);
  };
  // Clicks the entry shown as shown and presses Enter on it, as the user
  // does; the question to read it is answered Yes.
  auto open = [&](const QString& shown) {
    const QList<QListWidgetItem*> found = files->findItems(shown, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << shown.toStdString();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found[0]).center());
    EXPECT_EQ(path->text(), shownDir + "/" + shown);
    QTest::keyClick(files, Qt::Key_Return);
  };

  testing::WriteBytes(utf8, "utf-8\r\n");
  testing::WriteBytes(cp932, "cp932\r\n");
  reread();
  const struct {
    QString shown;
    std::string file, other, memo;
  } pair[] = {{"メモ.txt", utf8, cp932, "utf-8"}, {"????.txt", cp932, utf8, "cp932"}};
  for (const auto& entry : pair) {
    SCOPED_TRACE(entry.memo);
    open(entry.shown);
    EXPECT_EQ(MemoShown(), QString::fromStdString(entry.memo + "\n"));
    const std::string other = testing::ReadBytes(entry.other);
    Find<MemoEditor>("txtTextHyouji")->setPlainText(QString::fromStdString(entry.memo + " saved"));
    Click("btnSave");
    EXPECT_EQ(testing::ReadBytes(entry.file), entry.memo + " saved\r\n");
    EXPECT_EQ(testing::ReadBytes(entry.other), other);
    EXPECT_EQ(files->count(), 4);
  }

  // Renamed after it was listed: the read error, and the memo stays; the
  // twin that reads the same is not opened instead.
  dialogs.shown.clear();
  std::filesystem::rename(utf8, dir / "renamed.txt");
  open("メモ.txt");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].title, u"読み込みエラー");
  EXPECT_EQ(MemoShown(), "cp932 saved");

  // The UTF-8 name is a folder: listed there, and the file in code page
  // 932 still shows apart and opens itself.
  std::filesystem::create_directory(utf8);
  reread();
  EXPECT_EQ(dirs->findItems("メモ.txt", Qt::MatchExactly).size(), 1);
  EXPECT_EQ(files->findItems("メモ.txt", Qt::MatchExactly).size(), 0);
  open("????.txt");
  EXPECT_EQ(MemoShown(), "cp932 saved\n");
  EXPECT_EQ(dialogs.shown.back().text, u"ファイルを読み込みますか？");
}

TEST_F(MainWindowTest, FolderListChangesFolderAndDriveErrorRetries) {
  std::filesystem::create_directory(dir.path() / "sub");
  testing::WriteBytes(dir / "sub/c.txt", "c");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* drives = Find<QComboBox>("objDriveBox");
  QListWidgetItem* current = dirs->currentItem();
  ASSERT_NE(current, nullptr);
  QTest::keyClick(dirs, Qt::Key_Return);  // re-opens the current folder, which lists "sub"
  QListWidgetItem* sub = dirs->item(dirs->count() - 1);
  ASSERT_TRUE(sub->text().trimmed() == "sub");
  dirs->setCurrentItem(sub);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString((dir.path() / "sub").string()));
  EXPECT_EQ(Find<QListWidget>("objFileBox")->count(), 1);

  // A drive that cannot be listed: Retry twice, then Cancel.
  const QString before = drives->currentText();
  const int folderRows = dirs->count();
  // Shown by a name of its own, kept by its root, as a Windows drive is.
  drives->addItem("x: [カード]", "/nonexistent-drive");
  dialogs.SetNextAnswers({kRetry, kRetry, kCancel});
  dialogs.shown.clear();
  drives->setCurrentIndex(drives->count() - 1);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2], (FakeDialogs::Shown{u"ドライブエラー", 53, u"ドライブエラー"}));
  EXPECT_EQ(drives->currentText(), before);
  EXPECT_EQ(dirs->count(), folderRows);
  EXPECT_EQ(pad.lastAnswer, 2.0f);
}

// The leftmost and rightmost columns of rect in image that hold anything
// but colour; -1, -1 for none.
std::pair<int, int> InkColumns(const QImage& image, const QRect& rect, QRgb colour) {
  int left = -1, right = -1;
  for (int x = rect.left(); x <= rect.right(); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      if (image.pixel(x, y) != colour) {
        if (left < 0) left = x;
        right = x;
        break;
      }
  return {left, right};
}

// The folder list as the system's: the path's folders open, each a step
// further in than its parent, the subfolders closed a step further still;
// no sideways scroll bar, so a long name is cut at the edge and three rows show.
TEST_F(MainWindowTest, FolderListShowsTheLevelsAndCutsALongName) {
  const std::string longName(60, 'n');
  std::filesystem::create_directory(dir.path() / longName);
  std::filesystem::create_directory(dir.path() / "sub");
  auto* dirs = Find<QListWidget>("objDirBox");
  dirs->setFocus();
  QTest::keyClick(dirs, Qt::Key_Return);  // reads the current folder anew
  std::vector<QString> chain;
  for (std::filesystem::path p = dir.path();; p = p.parent_path()) {
    chain.insert(chain.begin(),
                 QString::fromStdString(p == p.root_path() ? p.string() : p.filename().string()));
    if (p == p.root_path()) break;
  }
  const int level = static_cast<int>(chain.size());
  ASSERT_EQ(dirs->count(), level + 2);
  const QImage open = FolderIcon(true).pixmap(16).toImage();
  const QImage closed = FolderIcon(false).pixmap(16).toImage();
  for (int row = 0; row < dirs->count(); ++row) {
    const bool onPath = row < level;
    EXPECT_EQ(dirs->item(row)->text(), onPath         ? chain[row]
                                       : row == level ? QString::fromStdString(longName)
                                                      : "sub");
    EXPECT_TRUE(dirs->item(row)->icon().pixmap(16).toImage() == (onPath ? open : closed)) << row;
  }
  EXPECT_EQ(dirs->currentRow(), level - 1);

  EXPECT_FALSE(dirs->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(dirs->verticalScrollBar()->isVisible());
  const int rowHeight = dirs->visualItemRect(dirs->item(0)).height();
  EXPECT_GE(dirs->viewport()->height() / rowHeight, 3) << "rows of " << rowHeight << " px";

  // As drawn: each row's icon starts a step further in than the row above,
  // and the long name runs to the list's edge. (No selection or focus
  // frame is drawn under them.)
  Find("txtTextHyouji")->setFocus();
  dirs->clearSelection();
  const QRgb base = dirs->palette().color(QPalette::Base).rgb();
  int previous = -1;
  for (int row = level - 2; row <= level; ++row) {
    dirs->scrollToItem(dirs->item(row));
    const QImage shown = dirs->viewport()->grab().toImage();
    const auto [left, right] = InkColumns(shown, dirs->visualItemRect(dirs->item(row)), base);
    if (previous >= 0) {
      EXPECT_EQ(left - previous, 8) << row;
    }
    previous = left;
    if (row == level) {
      EXPECT_GE(right, dirs->viewport()->width() - 2);
    }
  }
}

TEST_F(MainWindowTest, DriveErrorCancelledKeepsTheListsThePathAndTheSelection) {
  auto* files = Find<QListWidget>("objFileBox");
  auto* drives = Find<QComboBox>("objDriveBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  const QString bPath = QString::fromStdString(dir / "b.txt");
  ASSERT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);
  QStringList folderRows;
  for (int i = 0; i < dirs->count(); ++i) folderRows << dirs->item(i)->text();
  const QString drive = drives->currentText();

  drives->addItem("x: [カード]", "/nonexistent-drive");
  dialogs.SetNextAnswers({kCancel});
  drives->setCurrentIndex(drives->count() - 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(pad.lastAnswer, 2.0f);
  EXPECT_EQ(drives->currentText(), drive);
  QStringList folderRowsAfter;
  for (int i = 0; i < dirs->count(); ++i) folderRowsAfter << dirs->item(i)->text();
  EXPECT_EQ(folderRowsAfter, folderRows);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);
  EXPECT_EQ(pad.memoPath, FromQt(bPath));
  ASSERT_EQ(files->count(), 2);
  EXPECT_TRUE(files->item(1)->isSelected());
  EXPECT_EQ(files->currentRow(), 1);
}

TEST_F(MainWindowTest, BackOnTheStartDriveShowsTheStartFolder) {
  auto* drives = Find<QComboBox>("objDriveBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* files = Find<QListWidget>("objFileBox");
  auto* path = Find<QLineEdit>("txtFileName");
  const QString startDrive = drives->currentData().toString();
  const QString start = QString::fromStdString(dir.path().string());
  // Somewhere else on the start drive first: going back shows the start
  // folder all the same, as a drive's current folder does.
  std::filesystem::create_directory(dir.path() / "sub");
  QTest::keyClick(dirs, Qt::Key_Return);  // re-reads the current folder, which now lists "sub"
  dirs->setCurrentRow(dirs->count() - 1);
  QTest::keyClick(dirs, Qt::Key_Return);
  ASSERT_EQ(path->text(), start + "/sub");

  TempFolder other;
  testing::WriteBytes(other / "x.txt", "x");
  const QString otherRoot = QString::fromStdString(other.path().string());
  drives->addItem("o: [other]", otherRoot);
  drives->setCurrentIndex(drives->count() - 1);
  EXPECT_EQ(path->text(), otherRoot);
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), "x.txt");

  drives->setCurrentIndex(drives->findData(startDrive));
  EXPECT_EQ(path->text(), start);
  EXPECT_EQ(pad.memoPath, FromQt(start));
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), "a.txt");
  EXPECT_EQ(dirs->currentItem()->text().trimmed(), QString::fromStdString(dir.path().filename().string()));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, ListsTakeADoubleClickOrEnterAlsoWhereOneClickActivates) {
  auto* files = Find<QListWidget>("objFileBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  files->setStyle(listStyle.get());
  dirs->setStyle(listStyle.get());
  Click("btnFileEnable");  // unlocked, the second event asks to read the file
  const QPoint a = files->visualItemRect(files->item(0)).center();

  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, a);
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "a.txt")));
  EXPECT_TRUE(dialogs.shown.empty()) << "one click opened the file";

  dialogs = FakeDialogs(kNo);
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, a);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを読み込みますか？");
  QTest::keyClick(files, Qt::Key_Enter);
  EXPECT_EQ(dialogs.shown.size(), 2u);

  std::filesystem::create_directory(dir.path() / "sub");
  QTest::keyClick(dirs, Qt::Key_Return);  // re-reads the current folder, which now lists "sub"
  QListWidgetItem* sub = dirs->item(dirs->count() - 1);
  ASSERT_EQ(sub->text().trimmed(), "sub");
  const QPoint subPoint = dirs->visualItemRect(sub).center();
  QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, subPoint);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir.path().string()));
  QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, subPoint);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString((dir.path() / "sub").string()));
}

}  // namespace
}  // namespace mivona
