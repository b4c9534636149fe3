// Names on Windows are UTF-16: any name is its own text.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "files/file_io.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FromPathText;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// Windows' names are UTF-16: any name, code page 932 or not, is listed as
// its text and found by it.
TEST(NativeNames, NamesAreTheirOwnText) {
  TempFolder dir;
  const std::u16string root = dir.path().u16string();
  for (const std::u16string& name : {std::u16string(u"メモ.txt"), std::u16string(u"€😀.txt")}) {
    const std::string path = PathToNative(root + u"\\" + name);
    ASSERT_TRUE(SaveFile(path, "x"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(name))) << path;
  }
  std::filesystem::create_directory(dir.path() / std::filesystem::path(u"フォルダ"));
  WriteBytes(dir / ".hidden", "x");
  std::vector<FolderEntry> entries = ListFolder(root);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, u"€😀.txt");
  EXPECT_EQ(entries[1].name, u"フォルダ");
  EXPECT_TRUE(entries[1].folder);
  EXPECT_EQ(entries[2].name, u"メモ.txt");
  EXPECT_FALSE(entries[2].folder);
}

}  // namespace
}  // namespace mivona
