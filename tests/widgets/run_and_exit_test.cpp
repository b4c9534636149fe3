// The run from the first showing to its end: the exits, the histories saved once, the journal.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

// Returns 0 when stat fails, as for a missing file; the tests read a new inode as the file written
// anew and the same inode as no write at all.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(MainWindowTest, ExitButtonSavesOnceAndTheCloseAfterItNothing) {
  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  const ino_t before = InodeOf(dir / "Mivona.dat");
  // No to the exit question keeps the window open, so nothing ends and nothing is saved.
  dialogs.SetNextAnswers({kNo});
  Click("btnExit");
  EXPECT_EQ(ending.count(), 0);
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), before);

  // A new phrase makes the next exit save; the file then starts with that entry and CR LF.
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "new");
  Click("btnInput");
  Click("btnExit");
  EXPECT_EQ(ending.count(), 1);
  const ino_t saved = InodeOf(dir / "Mivona.dat");
  EXPECT_NE(saved, before);
  EXPECT_EQ(testing::ReadBytes(dir / "Mivona.dat").substr(0, 5), "new\r\n");
  // The close after a completed exit must not save a second time.
  window->close();
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), saved);
}

TEST_F(MainWindowTest, ClosingThroughTheFrameSavesOnceWithoutAsking) {
  const ino_t before = InodeOf(dir / "Mivona.dat");
  // Closing through the frame asks nothing but still writes the histories.
  window->close();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_NE(InodeOf(dir / "Mivona.dat"), before);
}

TEST_F(MainWindowTest, UnreadableHistoryIsReportedOnceShownAndNotOverwrittenAtExit) {
  // The fixture's window goes first; a folder named Mivona.dat then cannot be read as the history.
  window.reset();
  std::filesystem::remove(dir / "Mivona.dat");
  std::filesystem::create_directory(dir / "Mivona.dat");
  MemoPad fresh;
  MainWindow second(fresh, dialogs, clock, printer);
  second.LoadMainWindow();
  // The read error is held back until the window shows, then awaited for up to two seconds.
  EXPECT_TRUE(dialogs.shown.empty()) << "told before the window shows";
  second.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 2000));
  EXPECT_EQ(
      dialogs.shown[0],
      (FakeDialogs::Shown{u"履歴ファイル（Mivona.dat）が読み込めませんでした。終了時にも書き込みません。", 48,
                          u"読み込みエラー"}));
  // No write at close: still one box, and the folder stays in place.
  second.close();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Mivona.dat"));
}

// The first exit, answered Yes, shows the question and then a box saying it cannot end, but leaves
// the typed field as it was and the help window closed.
TEST_F(MainWindowTest, HistoriesThatCannotBeWrittenAreReportedAtTheFrameCloseButNotAtTheSessionEnd) {
  // The file was read at start; now nothing can be written in its place.
  std::filesystem::remove(dir / "Mivona.dat");
  std::filesystem::create_directory(dir / "Mivona.dat");
  auto* who = Find<QComboBox>("cmbWho");
  QTest::keyClicks(who, "typed");
  window->findChild<QAction*>("meiHelp")->trigger();
  dialogs.shown.clear();
  dialogs.SetNextAnswers({kYes});
  Click("btnExit");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"終了できません。", 16, u"Mivona "}));
  EXPECT_EQ(who->currentText(), "typed") << "a failed save moved the field";
  // The user chose to end: the help window went all the same.
  EXPECT_FALSE(window->findChild<HelpWindow*>("Helper") &&
               window->findChild<HelpWindow*>("Helper")->isVisible());

  // At the session's end the same failure shows no box, and programEnding is still sent once.
  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  window->DesktopSessionEnds();
  EXPECT_EQ(dialogs.shown.size(), 2u) << "a box at the session's end";
  EXPECT_EQ(ending.count(), 1);

  // A window that loaded with no file, meeting a folder at its frame close, reports the failed
  // save in one box.
  std::filesystem::remove(dir / "Mivona.dat");
  MemoPad other;
  MainWindow closed(other, dialogs, clock, printer);
  closed.LoadMainWindow();
  std::filesystem::create_directory(dir / "Mivona.dat");
  dialogs.shown.clear();
  closed.close();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], (FakeDialogs::Shown{u"履歴を保存できませんでした。", 16, u"Mivona"}));
}

// The session's end saves once and hides the help; a close and a second session end after it leave
// the inode unchanged.
TEST_F(MainWindowTest, TheSessionEndSavesTheHistoriesOnceAndClosesTheHelp) {
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "new");
  Click("btnInput");
  window->findChild<QAction*>("meiHelp")->trigger();
  dialogs.shown.clear();
  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  const ino_t before = InodeOf(dir / "Mivona.dat");
  window->DesktopSessionEnds();
  EXPECT_EQ(ending.count(), 1);
  EXPECT_NE(InodeOf(dir / "Mivona.dat"), before);
  EXPECT_EQ(testing::ReadBytes(dir / "Mivona.dat").substr(0, 5), "new\r\n");
  EXPECT_FALSE(window->findChild<HelpWindow*>("Helper") &&
               window->findChild<HelpWindow*>("Helper")->isVisible());
  const ino_t saved = InodeOf(dir / "Mivona.dat");
  window->close();
  window->DesktopSessionEnds();
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), saved) << "saved a second time";
}

TEST_F(MainWindowTest, AMessageIsInTheJournalAtOnceAndTypingSoonAfter) {
  // Parses the journal afresh on each call, so every check sees what is on disk at that moment.
  auto kept = [&] { return ParseJournal(testing::ReadBytes(Journal())); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Journal()); }, 2000));
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "Kato");
  Click("btnInput");
  // Before any other event is handled.
  ASSERT_TRUE(kept().memo.has_value());
  EXPECT_EQ(*kept().memo, pad.memo.Text());
  EXPECT_EQ(kept().phrases, (std::vector<RecordedPhrase>{{kWho, u"Kato"}}));

  auto* memo = Find<MemoEditor>("txtTextHyouji");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "typed");
  // Right after the keys, both the journal and the pad still lack the typing; the pad plus "typed"
  // must reach the journal within two seconds.
  EXPECT_EQ(*kept().memo, pad.memo.Text()) << "written on the keystroke's own path";
  const std::u16string typed = pad.memo.Text() + u"typed";
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return kept().memo == typed; }, 2000));
  EXPECT_LT(since.elapsed(), 2000);
}

}  // namespace
}  // namespace mivona
