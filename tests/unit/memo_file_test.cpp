// ファイルを開く and ファイルを保存: the memo's bytes, the questions, and a file another desk writes.
#include "files/memo_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_desk.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/lock_file.h"
#include "files/memo_format.h"
#include "files/memo_path.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FakeFileBrowser;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// Every line read gets a CRLF, the last one too; lone LF and lone CR each become CRLF, and no
// bytes give an empty memo, so "a\nb\rc" gives three lines each ending CRLF.
TEST(MemoFile, LinesEachGetALineEnd) {
  struct Case {
    std::string bytes;
    std::u16string memo;
  };
  for (const Case& c :
       {Case{"", u""}, Case{"a", u"a\r\n"}, Case{"a\r\n", u"a\r\n"}, Case{"a\r\n\r\n", u"a\r\n\r\n"},
        Case{"a\nb\rc", u"a\r\nb\r\nc\r\n"}, Case{"\x93\x63\x92\x86", u"田中\r\n"}}) {
    EXPECT_EQ(MemoFromFileBytes(c.bytes), c.memo);
  }
  // Saving writes the memo's own CRLF and then one more, so "田中\r\n" saved and read back is
  // "田中\r\n\r\n": each save-then-open round adds one line end.
  EXPECT_EQ(MemoToFileBytes(u"田中\r\n"), "\x93\x63\x92\x86\r\n\r\n");
}

// Each test gets a fresh pad, stamps, browser and temporary folder, and dialogs made to answer
// Yes; Target sets the path field's text, which both commands act on.
class MemoFileCommands : public ::testing::Test {
 protected:
  MemoPad pad;
  MemoStamps stamps;
  FakeFileBrowser browser;
  testing::FakeDialogs dialogs{kYes};
  TempFolder dir;
  void Target(const std::string& name) { pad.SetFilePathText(std::u16string(name.begin(), name.end())); }
};

// Each command shows one box here, so the second box is the open's question; the browser is asked
// to reread the folder once, after the file is written.
TEST_F(MemoFileCommands, SaveThenOpenGrowsByOneLineEnd) {
  Target(dir / "memo.txt");
  pad.memo.Set(u"田中から\r\n");
  SaveMemoFile(pad, dialogs, browser, stamps);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "\x93\x63\x92\x86\x82\xA9\x82\xE7\r\n\r\n");
  EXPECT_EQ(browser.rereads, 1);
  OpenMemoFile(pad, dialogs, stamps);
  EXPECT_EQ(pad.memo.Text(), u"田中から\r\n\r\n");
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, u"ファイルを読み込みますか？");
}

// A missing file and a folder both fail after the question to read: the error comes as the second
// box and the memo text is untouched.
TEST_F(MemoFileCommands, FailedOpenLeavesTheMemo) {
  for (const std::string& path : {dir / "missing.txt", testing::PathText(dir.path())}) {
    pad.memo.Set(u"unsaved\r\n");
    // shown is cleared every round so that index 1 is this round's error box.
    dialogs.shown.clear();
    Target(path);
    OpenMemoFile(pad, dialogs, stamps);
    EXPECT_EQ(pad.memo.Text(), u"unsaved\r\n") << path;
    ASSERT_EQ(dialogs.shown.size(), 2u) << path;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
    EXPECT_EQ(pad.lastAnswer, 1.0f);
  }
}

// The folder "missing" does not exist, so the write fails after the first box, and with nothing
// written the browser is never asked to reread.
TEST_F(MemoFileCommands, FailedSaveLeavesTheOldFileAndReports) {
  Target(dir / "missing/memo.txt");
  pad.memo.Set(u"x");
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1],
            (testing::FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
  EXPECT_EQ(browser.rereads, 0);
  EXPECT_EQ(pad.lastAnswer, 1.0f);
}

// The folder must stay empty for every name, so neither the memo nor any lock or other file of the
// save may be left in it.
TEST_F(MemoFileCommands, NoMemoIsSavedUnderANameWithAControlCharacter) {
  // Pasted into the path field with its line ends; Windows takes no such name.
  for (const std::string name : {"a\nb.txt", "a\r\nb.txt", "a\tb.txt", "memo.txt\n", "\x1f.txt"}) {
    dialogs.shown.clear();
    Target(dir / name);
    pad.memo.Set(u"x");
    SaveMemoFile(pad, dialogs, browser, stamps);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
    ASSERT_EQ(dialogs.shown.size(), 2u) << name;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルを書き込めませんでした。", 16, u"書き込みエラー"}));
  }
  EXPECT_EQ(browser.rereads, 0);
}

// First run: Yes to the first box, No to the replacement question, so the old bytes stay; the box
// lists each unsavable character once, in the order first met, though 😀 occurs twice.
TEST_F(MemoFileCommands, UnsavableCharactersAskFirst) {
  Target(dir / "memo.txt");
  WriteBytes(dir / "memo.txt", "old");
  pad.memo.Set(u"電話😀です🙂😀");
  dialogs.SetNextAnswers({kYes, kNo});
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (testing::FakeDialogs::Shown{u"保存できない文字（😀🙂）は「?"
                                                           u"」に置き換わります。書き込みますか？",
                                                           260, u"Mivona "}));
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "old");

  // With both Yes, each of the three unsavable characters is written as "?", and the one CRLF is
  // added because the memo had no line end.
  dialogs.SetNextAnswers({kYes, kYes});
  SaveMemoFile(pad, dialogs, browser, stamps);
  EXPECT_EQ(ReadBytes(dir / "memo.txt"), "\x93\x64\x98\x62?\x82\xC5\x82\xB7??\r\n");
}

// The change question needs a stamp: only a file this run opened or saved, and changed after that,
// is asked about; a file never opened here, or a new one, is written without it.
TEST_F(MemoFileCommands, AFileChangedByAnotherSinceItWasOpenedOrSavedAsksBeforeItIsOverwritten) {
  const testing::FakeDialogs::Shown changed{
      u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？", 260,
      u"Mivona "};
  struct Case {
    const char* name;
    const char* before;  // what this run does first: "open", "save" or nothing
    bool otherWrites;    // someone else writes the file after that
    int answer;          // to the new question
    bool asked;          // the new question comes
    const char* left;    // the file afterwards
  };
  for (const Case& c : {
           Case{"opened, then changed, No", "open", true, kNo, true, "the other's longer text"},
           Case{"opened, then changed, Yes", "open", true, kYes, true, "mine\r\n"},
           Case{"saved, then changed, No", "save", true, kNo, true, "the other's longer text"},
           Case{"opened, unchanged", "open", false, kYes, false, "mine\r\n"},
           Case{"saved, unchanged", "save", false, kYes, false, "mine\r\n"},
           Case{"never opened or saved here", "", true, kYes, false, "mine\r\n"},
           Case{"a new file", "new", false, kYes, false, "mine\r\n"},
       }) {
    TempFolder folder;
    const std::string path = folder / "memo.txt";
    MemoPad pad;
    MemoStamps stamps;
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    // For "new" no file exists before the save.
    if (std::string(c.before) != "new") WriteBytes(path, "first");
    // No answers are queued, so the opening or first save runs on the Yes the dialogs were made
    // with.
    dialogs.SetNextAnswers({});
    if (std::string(c.before) == "open") OpenMemoFile(pad, dialogs, stamps);
    if (std::string(c.before) == "save") {
      pad.memo.Set(u"saved");
      SaveMemoFile(pad, dialogs, browser, stamps);
    }
    if (c.otherWrites) WriteBytes(path, "the other's longer text");
    pad.memo.Set(u"mine");
    dialogs.shown.clear();
    // The change question is the second box: Yes passes the first, then c.answer decides.
    if (c.asked) dialogs.SetNextAnswers({kYes, c.answer});
    SaveMemoFile(pad, dialogs, browser, stamps);
    // Boxes compare whole, so text, style and title must all match the change question.
    const bool asked = std::find(dialogs.shown.begin(), dialogs.shown.end(), changed) != dialogs.shown.end();
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(ReadBytes(path), c.left) << c.name;
    // Whatever the answer, the lock file is gone once the save returns.
    EXPECT_FALSE(std::filesystem::exists(LockFile::LockPathOf(path))) << c.name;
  }
}

// While writeLock is set, activating the entry shows nothing and only records the path in
// memoPath; once it is 0 the same activation reads the file, giving "text\r\n".
TEST_F(MemoFileCommands, ActivatingAFileOpensItOnlyWhenUnlocked) {
  WriteBytes(dir / "a.txt", "text");
  browser.folder = std::u16string(dir.path().u16string());
  browser.file = u"a.txt";
  ActivateFileEntry(pad, dialogs, browser, stamps);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(pad.memoPath, browser.folder + kPathSeparator + u"a.txt");
  pad.writeLock = 0;
  ActivateFileEntry(pad, dialogs, browser, stamps);
  EXPECT_EQ(pad.memo.Text(), u"text\r\n");
}

// What another desk does while this one's question is open.
class AnotherDeskMeanwhile : public testing::FakeDialogs {
 public:
  using FakeDialogs::FakeDialogs;
  // When the box's text matches the front entry, its action runs before the box is answered and is
  // dropped, so each entry runs once, in order.
  int ShowBox(const std::u16string& text, int style, const std::u16string& title) override {
    if (!meanwhile.empty() && text == meanwhile.front().first) {
      const std::function<void()> act = meanwhile.front().second;
      meanwhile.erase(meanwhile.begin());
      act();
    }
    return FakeDialogs::ShowBox(text, style, title);
  }
  std::vector<std::pair<std::u16string, std::function<void()>>> meanwhile;
};

// Every question is asked with no lock held, so another desk saves at once
// meanwhile; under the lock, a file that changed while the question was
// open is asked about again.
TEST(MemoFile, AQuestionIsAnsweredWhileAnotherDeskSaves) {
  // Cases: a save during the write question makes the file changed under the lock, so the change
  // question comes once; a second save during that question brings it a second time, and the last
  // answer decides the file.
  const std::u16string write = u"ファイルを書き込みますか？";
  const std::u16string changed =
      u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？";
  struct Case {
    const char* name;
    std::vector<std::u16string> savesDuring;  // the other desk saves while these are asked
    std::vector<int> answers;
    int changedAsked;
    std::string left;
  };
  for (const Case& c : {
           Case{"while asked to write, Yes", {write}, {kYes, kYes}, 1, "mine\r\n"},
           Case{"while asked to write, No", {write}, {kYes, kNo}, 1, "other 1\r\n"},
           Case{"while asked to overwrite, Yes twice", {write, changed}, {kYes, kYes, kYes}, 2, "mine\r\n"},
           Case{"while asked to overwrite, then No", {write, changed}, {kYes, kYes, kNo}, 2, "other 22\r\n"},
       }) {
    TempFolder dir;
    const std::string path = dir / "memo.txt";
    WriteBytes(path, "first\r\n");
    AnotherDeskMeanwhile dialogs;
    FakeFileBrowser browser;
    MemoPad pad;
    MemoStamps stamps;
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    OpenMemoFile(pad, dialogs, stamps);
    pad.memo.Set(u"mine");
    int saves = 0;
    for (const std::u16string& question : c.savesDuring)
      dialogs.meanwhile.push_back(
          {question, [&] {
             MemoPad other;
             other.SetFilePathText(pad.memoPath);
             const int n = ++saves;
             // Save n writes "other " and n copies of the digit n: the first "other 1", the second
             // "other 22", each saved with a CRLF added.
             other.memo.Set(u"other " + std::u16string(n, static_cast<char16_t>(u'0' + n)));
             testing::FakeDialogs answers(kYes);
             testing::FakeDesk otherDesk;
             otherDesk.host = "desk2";
             MemoStamps otherStamps;
             // The other desk, desk2, saves with stamps of its own; one box and no sleep show this
             // desk held no lock while its question was open.
             SaveMemoFile(other, answers, browser, otherStamps, otherDesk);
             EXPECT_EQ(answers.shown.size(), 1u) << c.name << ": the other desk's save failed";
             EXPECT_EQ(otherDesk.slept.count(), 0) << c.name << ": the other desk waited";
           }});
    dialogs.shown.clear();
    dialogs.SetNextAnswers(c.answers);
    SaveMemoFile(pad, dialogs, browser, stamps);
    EXPECT_TRUE(dialogs.meanwhile.empty()) << c.name;
    EXPECT_EQ(std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                            [&](const testing::FakeDialogs::Shown& box) { return box.text == changed; }),
              c.changedAsked)
        << c.name;
    EXPECT_EQ(ReadBytes(path), c.left) << c.name;
    // As many boxes as answers means no failure box was shown.
    EXPECT_EQ(dialogs.shown.size(), c.answers.size()) << c.name << ": a failure was reported";
  }
}

}  // namespace
}  // namespace mivona
