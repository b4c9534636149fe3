// Saving and reading files on Linux: modes, owners, links, extended attributes and ACLs, long names,
// leftovers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/utf8.h"
#include "support/test_support.h"
#include "support/test_support_posix.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
// stat follows symbolic links, so for a link this reports the file the link names. A failed call
// records a test failure and returns a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The names are sorted so that a test can compare them with a fixed list, whatever order the
// directory yields. Names that start with a dot are listed too, so leftover temporary files show
// up.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFile, APlainFileIsReplacedWholeWithItsMode) {
  TempFolder dir;
  const std::string path = dir / "memo.txt";
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  // This is the inode number before the save. A save that writes a new file and renames it over
  // the old name leaves a different number.
  const ino_t before = StatOf(path).st_ino;
  ASSERT_TRUE(SaveFile(path, "new text"));
  EXPECT_EQ(ReadBytes(path), "new text");
  // Only the permission bits are compared. The new file must carry over 0640 rather than take a
  // default mode.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_NE(StatOf(path).st_ino, before) << "not replaced by a rename";
  // No temporary file may remain beside the saved one.
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
}

TEST(SaveFile, LinksStayLinksAndTheFileTheyNameIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> make;  // makes "memo.txt" in dir
    std::string written;                          // the file that must hold the new text
  };
  // Each case builds memo.txt in its own way. written is the path, relative to the temporary
  // folder, that must hold the text after saving through memo.txt.
  const std::vector<Case> cases{
      {"relative link into another folder",
       [](const TempFolder& d) {
         fs::create_directory(d.path() / "real");
         WriteBytes(d / "real/target.txt", "old");
         fs::create_symlink("real/target.txt", d.path() / "memo.txt");
       },
       "real/target.txt"},
      {"absolute link",
       [](const TempFolder& d) {
         WriteBytes(d / "target.txt", "old");
         fs::create_symlink(d.path() / "target.txt", d.path() / "memo.txt");
       },
       "target.txt"},
      {"chain of two links",
       [](const TempFolder& d) {
         WriteBytes(d / "target.txt", "old");
         fs::create_symlink("target.txt", d.path() / "middle.txt");
         fs::create_symlink("middle.txt", d.path() / "memo.txt");
       },
       "target.txt"},
      {"link to a file not yet there",
       [](const TempFolder& d) { fs::create_symlink("target.txt", d.path() / "memo.txt"); }, "target.txt"},
      {"second hard link",
       [](const TempFolder& d) {
         // This is longer than "new", so an in-place write that did not truncate would leave old
         // bytes behind.
         WriteBytes(d / "target.txt", "old old old old");
         fs::create_hard_link(d.path() / "target.txt", d.path() / "memo.txt");
       },
       "target.txt"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    c.make(dir);
    const std::vector<std::string> namesBefore = NamesIn(dir.path());
    const bool wasLink = fs::is_symlink(dir.path() / "memo.txt");
    // The link text is kept as it was written, relative or absolute, so that the check after the
    // save shows the link itself was not rewritten.
    const fs::path linkTarget = wasLink ? fs::read_symlink(dir.path() / "memo.txt") : fs::path();
    // Zero marks a target that does not exist yet, as in the case of a link to a missing file.
    const ino_t inodeBefore = fs::exists(dir / c.written) ? StatOf(dir / c.written).st_ino : 0;

    ASSERT_TRUE(SaveFile(dir / "memo.txt", "new")) << c.name;
    EXPECT_EQ(ReadBytes(dir / c.written), "new") << c.name;
    EXPECT_EQ(ReadBytes(dir / "memo.txt"), "new") << c.name;
    EXPECT_EQ(fs::is_symlink(dir.path() / "memo.txt"), wasLink) << c.name;
    if (wasLink) {
      EXPECT_EQ(fs::read_symlink(dir.path() / "memo.txt"), linkTarget) << c.name;
    } else {
      // Hard links are written in place: one file under both names still.
      EXPECT_EQ(StatOf(dir / "memo.txt").st_ino, inodeBefore) << c.name;
      EXPECT_EQ(StatOf(dir / "memo.txt").st_nlink, 2u) << c.name;
    }
    // A save may add only the file that was missing. For the link to a missing target,
    // "target.txt" joins the list; every other case must end with exactly the names it began with.
    // The find check stops the name from being listed twice.
    std::vector<std::string> expectedNames = namesBefore;
    if (!inodeBefore &&
        std::find(expectedNames.begin(), expectedNames.end(), c.written) == expectedNames.end())
      expectedNames.push_back(c.written);
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(NamesIn(dir.path()), expectedNames) << c.name;
  }
}

TEST(SaveFile, RemovesOnlyWhatKilledSavesOfTheSameFileLeftBehind) {
  TempFolder dir;
  // The names differ from the removable pattern by suffix length, leading dot or base name. As the
  // expected list shows, only ".memo.txt.mivona-" plus six characters is removed, and then only as
  // an unlocked regular file: Ab12Cd and zz9999 go, while Lock01 (locked) and Dir001 (a folder)
  // stay.
  for (const char* name : {".memo.txt.mivona-Ab12Cd", ".memo.txt.mivona-zz9999", ".memo.txt.mivona-Ab12C",
                           ".memo.txt.mivona-Ab12Cde", ".other.txt.mivona-Ab12Cd", "memo.txt.mivona-Ab12Cd",
                           ".memo.txt.mivona-Lock01", "memo.txt"})
    WriteBytes(dir / name, "x");
  std::filesystem::create_directory(dir.path() / ".memo.txt.mivona-Dir001");
  // A save running in another program holds a lock on its temporary file.
  const int running = ::open((dir / ".memo.txt.mivona-Lock01").c_str(), O_RDONLY | O_CLOEXEC);
  // flock works on a descriptor opened read-only. The exclusive lock lasts until close, which
  // comes after the save.
  ASSERT_EQ(::flock(running, LOCK_EX), 0);

  ASSERT_TRUE(SaveFile(dir / "memo.txt", "new"));
  ::close(running);
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{".memo.txt.mivona-Ab12C", ".memo.txt.mivona-Ab12Cde",
                                      ".memo.txt.mivona-Dir001", ".memo.txt.mivona-Lock01",
                                      ".other.txt.mivona-Ab12Cd", "memo.txt", "memo.txt.mivona-Ab12Cd"}));
}

// Names as long as the system takes, with their cuts falling inside
// characters of two, three and four bytes.
TEST(SaveFile, ALongNameTakesATemporaryNameThatFits) {
  auto repeat = [](const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
  };
  // The sizes are 80×3+4 = 244, 255, 1+84×3+2 = 255, 63×4+3 = 255 and 2+125×2+2 = 254 bytes. With
  // the dot and ".mivona-" part added, a temporary name must cut the original, and the cut can
  // land inside characters of each width.
  for (const std::string& name : {repeat("あ", 80) + ".txt", repeat("x", 255), "x" + repeat("あ", 84) + "yz",
                                  repeat("😀", 63) + ".tx", "é" + repeat("ü", 125) + ".t"}) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    ASSERT_LE(name.size(), 255u);
    TempFolder dir;
    const std::string path = dir / name;
    ASSERT_TRUE(SaveFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");

    // A temporary file is made directly here so the test can inspect the name a save would use.
    std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
    ASSERT_TRUE(temp.has_value());
    const std::string tempName = std::filesystem::path(temp->path).filename();
    EXPECT_LE(tempName.size(), 255u);
    // Valid UTF-8 shows that the cut backed off to a character boundary instead of splitting a
    // multibyte sequence.
    EXPECT_TRUE(DecodeUtf8(tempName).has_value()) << "a character cut: " << tempName;
    EXPECT_EQ(tempName.front(), '.');
    EXPECT_NE(tempName.find(".mivona-"), std::string::npos) << tempName;
    temp->file.Close();  // as a killed save leaves it

    // A name that differs only where the temporary name is cut keeps its
    // own leftovers.
    std::string sibling = name;
    // Start at the middle byte and step back over continuation bytes (10xxxxxx) to the start of a
    // character. For 255 x's, middle is 127 and stays there. For 80 "あ" plus ".txt", 122 is a
    // continuation byte, so it steps back to 120.
    std::size_t middle = sibling.size() / 2;
    while ((sibling[middle] & 0xC0) == 0x80) --middle;
    // The lead byte and each of its continuation bytes become one ASCII letter each. The sibling
    // therefore stays valid UTF-8 and keeps its length, and "y" is used where the original was
    // "x", so the name really changes.
    for (std::size_t i = middle; i == middle || (i < sibling.size() && (sibling[i] & 0xC0) == 0x80); ++i)
      sibling[i] = name[middle] == 'x' ? 'y' : 'x';
    std::optional<TemporaryFile> siblingTemp = MakeTemporaryFileBeside(dir / sibling);
    ASSERT_TRUE(siblingTemp.has_value());
    siblingTemp->file.Close();
    const std::string siblingTempName = std::filesystem::path(siblingTemp->path).filename();

    // This save must clear the closed temporary file left above for name while keeping the
    // sibling's, so only these two names remain.
    ASSERT_TRUE(SaveFile(path, "second"));
    EXPECT_EQ(ReadBytes(path), "second");
    std::vector<std::string> expected{name, siblingTempName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.path()), expected);
  }
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version,
// then tag, permissions and id for each entry, little-endian.
std::string AclGranting(uid_t user) {
  std::string acl;
  // put appends the low bytes of value, lowest first: put(2, 4) appends 02 00 00 00.
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(2, 4);
  const std::uint32_t undefined = 0xFFFFFFFF;
  // Five entries of 2 + 2 + 4 bytes follow the 4-byte header, 44 bytes in all. undefined fills the
  // id of each entry that carries none.
  for (const auto& [tag, perm, id] :
       {std::tuple{0x01u, 6u, undefined}, std::tuple{0x02u, 6u, std::uint32_t(user)},
        std::tuple{0x04u, 4u, undefined}, std::tuple{0x10u, 6u, undefined},
        std::tuple{0x20u, 0u, undefined}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return acl;
}

std::string AttributeOf(const std::string& path, const char* name) {
  // 4096 bytes hold the values set here. getxattr returns the actual length, and the string is cut
  // to it.
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  // Returning a marker instead of failing lets the comparison show which attribute went missing.
  if (n < 0) return "(none)";
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST(SaveFile, AReplacementKeepsExtendedAttributesAndAcls) {
  TempFolder work, small;
  // This tries to mount a 1 MiB tmpfs over the second folder, so the save is also checked on a
  // file system other than the work folder's. Without root the mount fails and that pass is
  // skipped.
  const testing::ScopedMount tmpfs("mivona-test", small.path(), "tmpfs", "size=1m");
  for (const auto& [where, dir] : {std::pair{"work folder", &work}, std::pair{"tmpfs", &small}}) {
    if (dir == &small && !tmpfs.mounted()) {
      std::printf("tmpfs skipped: mounting needs root\n");
      continue;
    }
    const std::string path = *dir / "memo.txt";
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    const std::string note = "折り返し";
    const std::string acl = AclGranting(1);
    // A file system without user attributes or ACLs skips that place rather than failing.
    if (::setxattr(path.c_str(), "user.mivona.note", note.data(), note.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      std::printf("%s skipped: no user attributes or ACLs there\n", where);
      continue;
    }
    ASSERT_TRUE(SaveFile(path, "new")) << where;
    EXPECT_EQ(ReadBytes(path), "new") << where;
    EXPECT_EQ(AttributeOf(path, "user.mivona.note"), note) << where;
    // The replacement file must carry both attributes byte for byte, not just the content.
    EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), acl) << where;
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u) << where;  // the group bits are the ACL's mask
    EXPECT_EQ(NamesIn(dir->path()), std::vector<std::string>{"memo.txt"}) << where;
  }
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  // A FIFO and a character device are refused without being read. Opening a FIFO for reading can
  // block waiting for a writer, and /dev/zero never ends.
  EXPECT_EQ(ReadRegularFile(dir / "fifo").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("/dev/zero").status, ReadStatus::kNotRegular);
  // A folder is refused as well. A name that does not exist is reported separately as kMissing.
  EXPECT_EQ(ReadRegularFile(dir.path().string()).status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir / "none").status, ReadStatus::kMissing);
}

}  // namespace
}  // namespace mivona
