// The memo search's walk where Linux has what Windows has not: links, a loop
// of links, a file the user may not read, a file system mounted inside.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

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

// Makes this process the root of a mount namespace of its own, where it may
// mount: as a user of its own user namespace, or as root where it may not
// make one. False where neither can be had.
bool OwnMountNamespace() {
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << user << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << group << " 1";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Nothing mounted here reaches the namespace the test runs in.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A search started at a drive's root would read /proc, other disks and
// shares: the walk stays on the searched folder's file system.
TEST(MemoSearchWalk, StaysOnTheFolderSFileSystem) {
  testing::TempFolder dir;
  const std::string memo = EncodeCp932(
      u"--------------------\r\n\r\n--------------------\r\n田中から\r\n--------------------\r\n");
  testing::WriteBytes(dir / "a.txt", memo);
  std::filesystem::create_directories(dir.path() / "same");
  testing::WriteBytes(dir / "same/b.txt", memo);
  std::filesystem::create_directories(dir.path() / "mounted");
  // In a child: a namespace needs a process with one thread, and ends with it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!OwnMountNamespace() ||
        ::mount("mivona-test", (dir.path() / "mounted").c_str(), "tmpfs", 0, "size=1m") != 0)
      ::_exit(77);
    testing::WriteBytes(dir / "mounted/c.txt", memo);
    MemoIndex index;
    const std::string root = testing::PathText(dir.path());
    if (!index.Refresh(std::u16string(root.begin(), root.end()), [] { return false; })) ::_exit(2);
    std::set<std::u16string> names;
    for (const auto& found : index.Folder()->memos) names.insert(found->relative);
    ::_exit(names == std::set<std::u16string>{u"a.txt", u"same/b.txt"} ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the walk entered the mounted file system or missed a file; 2: it stopped";
}

}  // namespace
}  // namespace mivona
