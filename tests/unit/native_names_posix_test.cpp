// Names on Linux are bytes: UTF-8 as text, others kept by their bytes and shown from code page 932.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/cp932.h"
#include "files/file_io.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/utf8.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
struct NameCase {
  const char* what;
  std::string bytes;  // the name on disk
  std::u16string text, shown;
};

// Each name is listed as a text of its own, shown as it reads, and its path
// comes back to the file's own bytes, inside a folder named in code page 932.
TEST(NativeNames, ListedAsTextAndFoundByTheirOwnBytes) {
  const std::string folderBytes = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  const NameCase cases[] = {
      {"ASCII", "memo.txt", u"memo.txt", u"memo.txt"},
      {"UTF-8", "\xE3\x83\xA1\xE3\x83\xA2.txt", u"メモ.txt", u"メモ.txt"},
      {"code page 932", "\x83\x81\x83\x82.txt", u"\xDC83\xDC81\xDC83\xDC82.txt", u"メモ.txt"},
      {"a second byte in ASCII's range", "\x83\x5C\x95\x5C.txt", u"\xDC83\xDC5C\xDC95\xDC5C.txt",
       u"ソ表.txt"},
      {"half-width katakana", "\xB1\xB2.txt", u"\xDCB1\xDCB2.txt", u"ｱｲ.txt"},
      {"UTF-8 and code page 932 mixed", "\xC3\xA9\x83\x81.txt", u"\xDCC3\xDCA9\xDC83\xDC81.txt", u"ﾃｩメ.txt"},
      {"invalid bytes", "a\x83\x81\xFF\xFE\x80z.txt", u"a\xDC83\xDC81\xDCFF\xDCFE\xDC80z.txt",
       u"aメ???z.txt"},
      {"lead byte without its trail", "memo\x83.txt", u"memo\xDC83.txt", u"memo?.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    std::filesystem::create_directory(dir / folderBytes);
    WriteBytes(dir / folderBytes + "/" + c.bytes, c.what);

    const std::u16string root = PathFromNative(dir.path().string());
    const std::vector<FolderEntry> folders = ListFolder(root);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].folder);
    EXPECT_EQ(ShownName(folders[0].name), u"フォルダ");
    const std::u16string folder = JoinFolderAndFile(root, folders[0].name);
    const std::vector<FolderEntry> files = ListFolder(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].folder);
    EXPECT_EQ(files[0].name, c.text);
    EXPECT_EQ(NameFromNative(c.bytes), c.text);
    EXPECT_EQ(ShownNameIn(folder, files[0].name), c.shown);
    const std::u16string path = JoinFolderAndFile(folder, files[0].name);
    EXPECT_EQ(ShownPath(path), ShownPath(root) + u"/フォルダ/" + c.shown);
    EXPECT_EQ(PathToNative(path), dir / folderBytes + "/" + c.bytes);
  }
}

// Any bytes a name may have come back from its text, whatever they are.
TEST(NativeNames, EveryNameComesBackToItsBytes) {
  std::mt19937 random(29);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(1 + random() % 12, '\0');
    for (char& byte : bytes) {
      // Mostly the bytes of code page 932 and UTF-8, some ASCII; never "/" or NUL.
      do byte = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
      while (byte == '/' || byte == '\0');
    }
    ASSERT_EQ(NameToNative(NameFromNative(bytes)), bytes) << ::testing::PrintToString(bytes);
  }
}

// A name in code page 932 and the same name in UTF-8 are two files, each
// listed, shown apart and found by its own bytes, also where one of them is
// a folder, and also after the other is gone.
TEST(NativeNames, TwoNamesThatReadTheSameStayTwo) {
  const std::string utf8 = "\xE3\x83\xA1\xE3\x83\xA2.txt", cp932 = "\x83\x81\x83\x82.txt";  // メモ.txt
  for (const char* folderOne : {"", "UTF-8", "code page 932"}) {
    SCOPED_TRACE(folderOne);
    TempFolder dir;
    for (const std::string& name : {utf8, cp932}) {
      if ((name == utf8 && folderOne == std::string("UTF-8")) ||
          (name == cp932 && folderOne == std::string("code page 932")))
        std::filesystem::create_directory(dir / name);
      else
        WriteBytes(dir / name, name);
    }
    const std::u16string root = PathFromNative(dir.path().string());
    std::vector<FolderEntry> entries = ListFolder(root);
    ASSERT_EQ(entries.size(), 2u);
    // The name in code page 932 keeps its bytes in escapes.
    if (HasEscape(entries[1].name)) std::swap(entries[0], entries[1]);
    const FolderEntry &inCp932 = entries[0], &inUtf8 = entries[1];
    ASSERT_NE(inCp932.name, inUtf8.name);
    EXPECT_EQ(ShownNameIn(root, inCp932.name), u"????.txt");
    EXPECT_EQ(ShownNameIn(root, inUtf8.name), u"メモ.txt");
    EXPECT_EQ(ShownPath(JoinFolderAndFile(root, inCp932.name)), ShownPath(root) + u"/????.txt");
    EXPECT_EQ(PathToNative(JoinFolderAndFile(root, inCp932.name)), dir / cp932);
    EXPECT_EQ(PathToNative(JoinFolderAndFile(root, inUtf8.name)), dir / utf8);
    EXPECT_EQ(inCp932.folder, folderOne == std::string("code page 932"));
    EXPECT_EQ(inUtf8.folder, folderOne == std::string("UTF-8"));
    // Alone, the name in code page 932 shows as it reads; each still finds
    // only its own bytes.
    std::filesystem::remove_all(dir / utf8);
    EXPECT_EQ(ShownNameIn(root, inCp932.name), u"メモ.txt");
    EXPECT_EQ(PathToNative(JoinFolderAndFile(root, inUtf8.name)), dir / utf8);
  }
}

// A typed path is UTF-8, wherever it leads; a path taken from the lists
// keeps its names' bytes, with a name typed after them in UTF-8.
TEST(NativeNames, TypedPathsAreUtf8) {
  TempFolder dir;
  const std::string folderBytes = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  std::filesystem::create_directory(dir / folderBytes);
  const std::u16string root = PathFromNative(dir.path().string());
  const std::u16string listed = JoinFolderAndFile(root, ListFolder(root).at(0).name);
  EXPECT_EQ(PathToNative(listed + u"/新規.txt"), dir / folderBytes + "/\xE6\x96\xB0\xE8\xA6\x8F.txt");
  EXPECT_EQ(PathToNative(root + u"/フォルダ/新規.txt"),
            dir / "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80/\xE6\x96\xB0\xE8\xA6\x8F.txt");
  // A lone surrogate as ever.
  EXPECT_EQ(PathToNative(root + u"/a\xD800.txt"), dir / "a\xEF\xBF\xBD.txt");
}

// The path field shows a path as it reads; what the user leaves of it
// keeps its bytes, what the user types is text.
TEST(NativeNames, AnEditedPathKeepsTheBytesOfWhatWasLeft) {
  const std::u16string folder =
      u"/tmp/\xDC83\xDC74\xDC83\xDC48\xDC83\xDC8B\xDC83\xDC5F";  // フォルダ in code page 932
  const std::u16string file = u"\xDC83\xDC81\xDC83\xDC82.txt";   // メモ.txt likewise
  const std::u16string kept = folder + u"/" + file;
  ASSERT_EQ(ShownPath(kept), u"/tmp/フォルダ/メモ.txt");
  const struct {
    std::u16string edited, path;
  } cases[] = {
      {u"/tmp/フォルダ/メモ.txt", kept},
      {u"/tmp/フォルダ/新規.txt", folder + u"/新規.txt"},
      {u"/tmp/フォルダ/メモ2.txt", folder + u"/\xDC83\xDC81\xDC83\xDC82"
                                            u"2.txt"},
      {u"/tmp/フォルダ/", folder + u"/"},
      {u"/tmp/フォルダ/モ.txt", folder + u"/\xDC83\xDC82.txt"},
      {u"/tmp/other/メモ.txt", u"/tmp/other/" + file},
      {u"/home/x.txt", u"/home/x.txt"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const std::u16string edited = EditedPath(kept, c.edited);
    EXPECT_EQ(edited, c.path) << ::testing::PrintToString(EncodeUtf8(c.edited));
    EXPECT_EQ(ShownPath(edited), c.edited);
  }
  // A path without escapes is what was typed.
  EXPECT_EQ(EditedPath(u"/tmp/a.txt", u"/tmp/b.txt"), u"/tmp/b.txt");
}

}  // namespace
}  // namespace mivona
