// The recovery journal on Windows: hidden, and held by one copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "files/recovery_journal.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FromPathText;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// The journal is out of sight as Windows hides files, written anew or not,
// and held by one copy at a time.
TEST(RecoveryJournal, IsHiddenAndHeldByOneCopy) {
  TempFolder dir;
  const std::string path = dir / "j.journal";
  auto journal = RecoveryJournal::Open(path);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(::GetFileAttributesW(FromPathText(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  MemoPad pad;
  pad.memo.Set(u"折り返し");
  ASSERT_TRUE(journal->WriteAnew(pad));
  EXPECT_TRUE(::GetFileAttributesW(FromPathText(path).c_str()) & FILE_ATTRIBUTE_HIDDEN) << "written anew";
  EXPECT_EQ(ParseJournal(ReadBytes(path)).memo, u"折り返し");
  RecoveryJournal::Refusal refusal{};
  EXPECT_FALSE(RecoveryJournal::Open(path, {}, &refusal));
  EXPECT_EQ(refusal, RecoveryJournal::Refusal::kHeldByAnotherCopy);
  // Removed while it is held, it is gone once it is let go.
  journal->Remove();
  EXPECT_FALSE(std::filesystem::exists(FromPathText(path)));
  EXPECT_TRUE(RecoveryJournal::Open(path));
}

}  // namespace
}  // namespace mivona
