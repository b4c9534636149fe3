// The state folder and whole paths on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "files/file_system.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::FromPathText;
using testing::TempFolder;
// The journals are kept in the known folder of the user's local application
// data, in Mivona there.
TEST(StateFolder, IsMivonaInTheUsersLocalApplicationData) {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(UserStateFolder(), testing::PathText(std::filesystem::path(local) / "Mivona"));
}

// Every way of naming a folder gives one whole path: with either separator,
// in any case, by a relative path, and the way the file system writes it.
TEST(StateFolder, AFolderHasOneWholePathHoweverItIsNamed) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "Memo");
  const std::string full = FullFolderPath(dir / "Memo");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.rfind("\\\\?\\", 0), std::string::npos) << full;
  std::string slashes = dir / "Memo";
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  std::string lower = dir / "Memo";
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  for (const std::string& name : {slashes, lower, dir / "Memo\\..\\Memo\\"})
    EXPECT_EQ(FullFolderPath(name), full) << name;
  const testing::ScopedCurrentFolder inDir(dir.path() / "Memo");
  EXPECT_EQ(FullFolderPath("."), full);
  EXPECT_EQ(FullFolderPath(dir / "Missing"), "");
}

}  // namespace
}  // namespace mivona
