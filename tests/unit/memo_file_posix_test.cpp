// What only Linux has in the way of a memo file: FIFOs and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fakes/fake_dialogs.h"
#include "files/memo_file.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::TempFolder;
// A FIFO with no writer and /dev/zero, which never ends, are both refused: the first box is the
// question to read, answered Yes, the second the read error, and the unsaved memo stays as it was.
TEST(OpenMemoFile, AFifoOrADeviceIsNotRead) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  for (const std::string& path : {dir / "fifo", std::string("/dev/zero")}) {
    MemoPad pad;
    testing::FakeDialogs dialogs{kYes};
    pad.memo.Set(u"unsaved\r\n");
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    // memoPath is set to the same path, as if this file were already the open memo.
    pad.memoPath = pad.FilePathText();
    MemoStamps stamps;
    OpenMemoFile(pad, dialogs, stamps);
    EXPECT_EQ(pad.memo.Text(), u"unsaved\r\n") << path;
    ASSERT_EQ(dialogs.shown.size(), 2u) << path;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
  }
}

}  // namespace
}  // namespace mivona
