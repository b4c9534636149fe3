// The memo search's walk where Linux has what Windows has not: links, a loop
// of links, a file the user may not read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/cp932.h"
#include "files/memo_search.h"
#include "support/test_support.h"

namespace mivona {
namespace {

TEST(MemoSearchWalk, FollowsNoLinkToAFolderAndCountsWhatCannotBeRead) {
  testing::TempFolder dir;
  testing::TempFolder elsewhere;
  const std::string memo = EncodeCp932(
      u"--------------------\r\n\r\n--------------------\r\n田中から\r\n--------------------\r\n");
  testing::WriteBytes(dir / "a.txt", memo);
  testing::WriteBytes(elsewhere / "linked.txt", memo);
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_directory_symlink(elsewhere.path(), dir.path() / "sub/to-elsewhere");
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub/loop");  // would walk forever
  std::filesystem::create_symlink(elsewhere.path() / "linked.txt", dir.path() / "file-link.txt");
  std::filesystem::create_symlink(dir.path() / "gone.txt", dir.path() / "dangling.txt");
  std::filesystem::create_symlink(dir.path() / "loop.txt", dir.path() / "loop.txt");
  testing::WriteBytes(dir / "sub/closed.txt", memo);
  ::chmod((dir / "sub/closed.txt").c_str(), 0);

  MemoIndex index;
  const std::string root = testing::PathText(dir.path());
  ASSERT_TRUE(index.Refresh(std::u16string(root.begin(), root.end()), [] { return false; }));
  std::set<std::u16string> names;
  for (const auto& found : index.Folder()->memos) names.insert(found->relative);
  // Root reads every file: there only the loop cannot be read.
  const bool closedReads = ::geteuid() == 0;
  std::set<std::u16string> expected{u"a.txt", u"file-link.txt"};
  if (closedReads) expected.insert(u"sub/closed.txt");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(index.Folder()->unreadable, closedReads ? 1u : 2u);
}

}  // namespace
}  // namespace mivona
