// Saving and reading files on Windows: attributes, the identity that ReplaceFileW keeps, open files that
// cannot be removed, devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/file_system.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FromPathText;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
std::wstring Wide(const std::string& path) { return FromPathText(path).wstring(); }

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(testing::PathText(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

BY_HANDLE_FILE_INFORMATION InfoOf(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  const HANDLE file =
      ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  return info;
}

// Whether the folder's file system keeps a creation time given to a file
// (Wine on a Linux file system has none of its own).
bool KeepsCreationTimes(const TempFolder& dir) {
  const std::string probe = dir / "probe";
  WriteBytes(probe, "");
  const HANDLE file =
      ::CreateFileW(Wide(probe).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old{};
  old.dwHighDateTime = 0x01C00000;  // 2001
  ::SetFileTime(file, &old, nullptr, nullptr);
  ::CloseHandle(file);
  const FILETIME kept = InfoOf(probe).ftCreationTime;
  std::filesystem::remove(FromPathText(probe));
  return CompareFileTime(&kept, &old) == 0;
}

TEST(SaveFile, AnExistingFileIsReplacedAndKeepsItsCreationTimeAndAttributes) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  const BY_HANDLE_FILE_INFORMATION before = InfoOf(path);
  ::Sleep(20);  // a creation time of the new file's own would differ
  ASSERT_TRUE(SaveFile(path, "new text"));
  ASSERT_TRUE(SaveFile(path, "newer text"));
  EXPECT_EQ(ReadBytes(path), "newer text");
  const BY_HANDLE_FILE_INFORMATION after = InfoOf(path);
  EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) << "a hidden memo stays hidden";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
  if (!KeepsCreationTimes(dir)) GTEST_SKIP() << "creation time: this file system keeps none of its own";
  EXPECT_EQ(CompareFileTime(&after.ftCreationTime, &before.ftCreationTime), 0);
}

TEST(SaveFile, ANewFileIsNotHidden) {
  TempFolder dir;
  const std::string path = dir / "新規.txt";
  ASSERT_TRUE(SaveFile(path, "text"));
  EXPECT_EQ(ReadBytes(path), "text");
  EXPECT_FALSE(InfoOf(path).dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"新規.txt"});
}

TEST(SaveFile, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveFile(path, "new"));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
  ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holding the file open without letting others write it
// (as an editor that locks what it has open) keeps it from being saved.
TEST(SaveFile, AFileHeldOpenWithoutSharingIsNotSaved) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  const HANDLE held =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SaveFile(path, "new"));
  ::CloseHandle(held);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
}

// A temporary file that a running save holds open cannot be removed, which
// is its lock; one left by a killed save is removed.
TEST(SaveFile, RemovesLeftoversButNotATemporaryFileThatIsOpen) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  for (const char* name : {".memo.txt.mivona-Ab12Cd", ".memo.txt.mivona-Ab12C", ".other.txt.mivona-Ab12Cd"})
    WriteBytes(dir / name, "x");
  std::optional<TemporaryFile> running = MakeTemporaryFileBeside(path);
  ASSERT_TRUE(running.has_value());
  const std::string runningName = testing::PathText(FromPathText(running->path).filename());

  ASSERT_TRUE(SaveFile(path, "new"));
  std::vector<std::string> expected{".memo.txt.mivona-Ab12C", ".other.txt.mivona-Ab12Cd", "memo.txt",
                                    runningName};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(dir.path()), expected);
  running->file.Close();
  RemoveLeftovers(path);
  expected.erase(std::find(expected.begin(), expected.end(), runningName));
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

// A hard link's other name keeps seeing the file: it is written in place,
// whole, whether it grows, shrinks or keeps its size.
TEST(SaveFile, AFileWithASecondNameIsWrittenInPlace) {
  for (const std::string& text : {std::string(12000, 'n'), std::string(6000, 'n'), std::string(8000, 'n')}) {
    TempFolder dir;
    WriteBytes(dir / "target.txt", std::string(8000, 'o'));
    ASSERT_TRUE(::CreateHardLinkW(Wide(dir / "memo.txt").c_str(), Wide(dir / "target.txt").c_str(), nullptr));
    ASSERT_TRUE(SaveFile(dir / "memo.txt", text));
    EXPECT_EQ(ReadBytes(dir / "target.txt"), text) << text.size() << " bytes";
    EXPECT_EQ(ReadBytes(dir / "memo.txt"), text) << text.size() << " bytes";
    EXPECT_EQ(InfoOf(dir / "memo.txt").nNumberOfLinks, 2u);
  }
}

TEST(ReadRegularFile, RefusesAFolderAndADevice) {
  TempFolder dir;
  EXPECT_EQ(ReadRegularFile(testing::PathText(dir.path())).status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("NUL").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir / "none").status, ReadStatus::kMissing);
}

}  // namespace
}  // namespace mivona
