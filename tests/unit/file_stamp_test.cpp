// A file's stamp where the file server keeps times in whole seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/slot_commands.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/history_file.h"
#include "files/memo_file.h"
#include "files/session.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using Lists = PhraseLists;
// A file server that keeps times in whole seconds and one inode number for
// a name (sshfs): another desk's write of the same size in the same second
// leaves identity, size and time as they were. The content tells: the
// histories merge and the memo's save asks.
void RewriteKeepingItsStamp(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file = testing::FromPathText(path);
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(file);
  WriteBytes(path, bytes);  // the same file, written in place
  std::filesystem::last_write_time(file, before);
}

void SetTimeInWholeSeconds(const std::string& path) {
  std::filesystem::last_write_time(
      testing::FromPathText(path),
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1'700'000'000}}));
}

TEST(WholeSecondTimes, AnotherDesksWriteOfTheSameSizeIsSeenByItsContent) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  WriteBytes("Mivona.dat", "Tanaka\r\nXX\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  SetTimeInWholeSeconds("Mivona.dat");
  MemoPad pad;
  testing::FakeDialogs dialogs(kYes);
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session session(pad, dialogs, "");
  ASSERT_EQ(session.Start(browser, clock), HistoryLoad::kLoaded);
  pad.slot(kWho).SetText(u"A1");
  RecordInHistory(pad.slot(kWho), pad.historyKeeps);
  pad.unwrittenPhrases.Add({kWho, u"A1"});
  RewriteKeepingItsStamp("Mivona.dat", "Tanaka\r\nB1\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
  session.DesktopSessionEnds();
  EXPECT_EQ(ParsePhraseHistory(ReadBytes("Mivona.dat")), (Lists{{{u"A1", u"Tanaka", u"B1"}}}));

  WriteBytes("memo.txt", "first");
  SetTimeInWholeSeconds("memo.txt");
  pad.SetFilePathText(u"memo.txt");
  MemoStamps& stamps = session.memoStamps();
  OpenMemoFile(pad, dialogs, stamps);
  RewriteKeepingItsStamp("memo.txt", "other");
  pad.memo.Set(u"mine");
  dialogs.shown.clear();
  dialogs.SetNextAnswers({kYes, kNo});
  SaveMemoFile(pad, dialogs, browser, stamps);
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the save did not ask";
  EXPECT_EQ(dialogs.shown[1].text,
            u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？");
  EXPECT_EQ(ReadBytes("memo.txt"), "other");
}

}  // namespace
}  // namespace mivona
