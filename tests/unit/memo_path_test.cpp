// The memo file's path from the drive, folder and file lists and the path field.
#include "files/memo_path.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/native_names.h"
#include "support/test_support.h"

namespace mivona {
namespace {
struct PathCase {
  std::u16string folder, file;
  char16_t separator;
  std::u16string expected;
};

TEST(MemoPath, JoinsFolderAndFileUnlessTheFolderIsARoot) {
  for (const PathCase& c : {
           // The cases show that a separator goes between the folder and the file only when the
           // folder does not already end in one. "C:\\" and "/" take the file directly, and an
           // empty file leaves the separator at the end: "C:\\memo" plus "" gives "C:\\memo\\".
           PathCase{u"C:\\memo", u"memo1.txt", u'\\', u"C:\\memo\\memo1.txt"},
           PathCase{u"C:\\", u"memo1.txt", u'\\', u"C:\\memo1.txt"},
           PathCase{u"C:\\memo", u"", u'\\', u"C:\\memo\\"},
           PathCase{u"\\\\server\\share", u"a.txt", u'\\', u"\\\\server\\share\\a.txt"},
           PathCase{u"/", u"memo1.txt", u'/', u"/memo1.txt"},
           PathCase{u"/home/u", u"memo1.txt", u'/', u"/home/u/memo1.txt"},
           PathCase{u"/home/u", u"", u'/', u"/home/u/"},
           PathCase{u"/ab", u"c.txt", u'/', u"/ab/c.txt"},
       }) {
    EXPECT_EQ(JoinFolderAndFile(c.folder, c.file, c.separator), c.expected);
  }
}

TEST(MemoPath, AFoldersParentKeepsTheRootsSeparator) {
  struct Case {
    std::u16string folder;
    char16_t separator;
    std::u16string parent, root;
  };
  for (const Case& c : {
           // A root's parent is empty. A parent keeps a trailing separator only when it is the
           // root: "/home" gives "/", but "/home/u/memo" gives "/home/u". A share path with
           // nothing after it ("\\\\server\\share") is its own root with no trailing separator,
           // while a folder deeper in the share has "\\\\server\\share\\" as its root. The
           // relative "memo" is its own root.
           Case{u"/", u'/', u"", u"/"},
           Case{u"/home", u'/', u"/", u"/"},
           Case{u"/home/u/memo", u'/', u"/home/u", u"/"},
           Case{u"C:\\", u'\\', u"", u"C:\\"},
           Case{u"C:\\Users", u'\\', u"C:\\", u"C:\\"},
           Case{u"C:\\Users\\電話", u'\\', u"C:\\Users", u"C:\\"},
           Case{u"\\\\server\\share\\memo", u'\\', u"\\\\server\\share\\", u"\\\\server\\share\\"},
           Case{u"\\\\server\\share\\memo\\2026", u'\\', u"\\\\server\\share\\memo", u"\\\\server\\share\\"},
           Case{u"\\\\server\\share", u'\\', u"", u"\\\\server\\share"},
           Case{u"memo", u'/', u"", u"memo"},
       }) {
    // The folder is streamed only to label a failing case. Each UTF-16 unit is narrowed to one
    // char, so a name such as 電話 prints garbled.
    EXPECT_EQ(ParentFolder(c.folder, c.separator), c.parent) << std::string(c.folder.begin(), c.folder.end());
    EXPECT_EQ(RootOfFolder(c.folder, c.separator), c.root) << std::string(c.folder.begin(), c.folder.end());
  }
}

TEST(MemoPath, ADriveShowsTheStartFolderOnTheStartDriveAndItsRootElsewhere) {
  const std::vector<std::u16string> drives{u"/", u"/media/usb", u"/media/usb/inner"};
  struct Case {
    std::u16string folder, drive;
  };
  // A drive must match the folder up to a whole name, and the longest such drive wins.
  // "/media/usbstick" falls to "/" and not to "/media/usb", while "/media/usb/inner/x" goes to
  // "/media/usb/inner".
  for (const Case& c : {Case{u"/home/u/memo", u"/"}, Case{u"/media/usb", u"/media/usb"},
                        Case{u"/media/usb/notes", u"/media/usb"}, Case{u"/media/usbstick", u"/"},
                        Case{u"/media/usb/inner/x", u"/media/usb/inner"}})
    EXPECT_EQ(DriveOfFolder(c.folder, drives, u'/'), c.drive)
        << std::string(c.folder.begin(), c.folder.end());
  // A folder that is on none of the listed drives has no drive, and the result is empty.
  EXPECT_EQ(DriveOfFolder(u"/home", {u"/media"}, u'/'), u"");
  EXPECT_EQ(DriveOfFolder(u"D:\\memo", {u"C:\\", u"D:\\"}, u'\\'), u"D:\\");

  // Choosing a drive gives the start folder when that folder lies on the drive, and otherwise the
  // drive's own root. "/media/usb/notes" therefore gives "/" for the drive "/".
  EXPECT_EQ(FolderOfDrive(u"/", u"/home/u/memo", drives, u'/'), u"/home/u/memo");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/home/u/memo", drives, u'/'), u"/media/usb");
  EXPECT_EQ(FolderOfDrive(u"/", u"/media/usb/notes", drives, u'/'), u"/");
  EXPECT_EQ(FolderOfDrive(u"/media/usb", u"/media/usb/notes", drives, u'/'), u"/media/usb/notes");
}

using testing::FakeFileBrowser;

TEST(MemoPath, FolderChangeAndFileClickSetThePath) {
  MemoPad pad;
  FakeFileBrowser browser;
  // The folder change puts the browser's folder into both the path field and memoPath, and it
  // makes the file list read once more.
  FolderChanged(pad, browser);
  EXPECT_EQ(pad.FilePathText(), u"/memo");
  EXPECT_EQ(pad.memoPath, u"/memo");
  EXPECT_EQ(browser.rereads, 1);
  browser.file = u"a.txt";
  // Clicking a file joins the folder and the file with the platform's separator. That path then
  // becomes both memoPath and candidatePath.
  ComposeSelectedPath(pad, browser);
  EXPECT_EQ(pad.memoPath, u"/memo" + std::u16string(1, kPathSeparator) + u"a.txt");
  EXPECT_EQ(pad.candidatePath, pad.memoPath);
}

TEST(MemoPath, DriveErrorRetriesUntilCancel) {
  MemoPad pad;
  FakeFileBrowser browser;
  browser.driveAnswers = {false, false, false};
  testing::FakeDialogs dialogs;
  dialogs.SetNextAnswers({kRetry, kRetry, kCancel});
  // Every drive check fails and the answers are Retry, Retry, Cancel, so the dialog is shown three
  // times. Only the Cancel leads to going back to the earlier drive, once.
  DriveChanged(pad, dialogs, browser);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[0], (testing::FakeDialogs::Shown{u"ドライブエラー", 53, u"ドライブエラー"}));
  EXPECT_EQ(pad.lastAnswer, 2.0f);
  EXPECT_EQ(browser.drivesSelectedBack, 1);

  // A retry that succeeds ends the loop without going back.
  browser.driveAnswers = {false, true};
  dialogs.SetNextAnswers({kRetry});
  DriveChanged(pad, dialogs, browser);
  EXPECT_EQ(pad.lastAnswer, 4.0f);
  EXPECT_EQ(browser.drivesSelectedBack, 1);
}

}  // namespace
}  // namespace mivona
