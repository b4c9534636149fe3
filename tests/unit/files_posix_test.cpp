// The files layer's cases that only Linux has: iconv as the authority on
// code page 932, modes, owners, links, extended attributes, FIFOs and
// devices, names as bytes, process ids of forked children.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <tuple>

#include "fakes/fake_desk.h"
#include "fakes/fake_dialogs.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/lock_file.h"
#include "files/memo_file.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/utf8.h"
#include "support/test_support.h"
#include "support/test_support_posix.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Streams the whole text through iconv, with the same rules for what it
// cannot convert: one U+FFFD per bad byte, one "?" per character.
std::u16string DecodeWithIconv(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  std::u16string text;
  char* in = const_cast<char*>(bytes.data());
  std::size_t left = bytes.size();
  // Each pass converts into a 256-unit buffer. iconv advances in, left, out and room itself, so
  // whatever was converted is appended and the next pass resumes where this one stopped.
  while (left > 0) {
    char16_t buffer[256];
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    // The output byte count is halved because each UTF-16LE unit takes two bytes.
    text.append(buffer, static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer)) / 2);
    // E2BIG only means the buffer is full, and the next pass continues. Any other failure is a
    // byte iconv cannot take; it becomes one U+FFFD, and the input moves past that single byte.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text.push_back(u'\uFFFD');
      ++in;
      --left;
      // This resets the converter's shift state, so the byte after the skipped one starts fresh.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return text;
}

std::string EncodeWithIconv(const std::u16string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  std::string bytes;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  // iconv counts bytes, two per UTF-16 unit.
  std::size_t left = text.size() * 2;
  while (left > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &left, &out, &room);
    bytes.append(buffer, static_cast<std::size_t>(out - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const char16_t c = *reinterpret_cast<char16_t*>(in);
      // A high surrogate followed by a low one is skipped as a pair, so a character outside the
      // BMP gives one "?". For example, D83D DE00 becomes one "?", not two. A lone surrogate skips
      // one unit.
      const std::size_t units = c >= 0xD800 && c <= 0xDBFF && left >= 4 &&
                                        reinterpret_cast<char16_t*>(in)[1] >= 0xDC00 &&
                                        reinterpret_cast<char16_t*>(in)[1] <= 0xDFFF
                                    ? 2
                                    : 1;
      bytes.push_back('?');
      in += units * 2;
      left -= units * 2;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return bytes;
}

TEST(Cp932, MatchesIconvForEveryCode) {
  // Every one of the 65536 single UTF-16 units must encode as iconv encodes it, lone surrogates
  // included.
  for (unsigned c = 0; c < 0x10000; ++c) {
    const std::u16string one(1, static_cast<char16_t>(c));
    ASSERT_EQ(EncodeCp932(one), EncodeWithIconv(one)) << std::hex << c;
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    // Every two-byte sequence, high byte first, must decode the same way, covering each lead byte
    // with each possible second byte.
    const std::string two{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    ASSERT_EQ(DecodeCp932(two), DecodeWithIconv(two)) << std::hex << code;
  }
}

TEST(Cp932, MatchesIconvOnRandomInput) {
  // The fixed seed gives the same input in every run, so a reported round number reproduces.
  std::mt19937 rng(932);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 64, '\0');
    // Three bytes in four come from 0x80–0xFF, so sequences that break off or mismatch are common.
    // Lengths run from 0 to 63.
    for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x100);
    ASSERT_EQ(DecodeCp932(bytes), DecodeWithIconv(bytes)) << "round " << round;
    // The length computed without decoding must equal the length of the decoded text.
    ASSERT_EQ(DecodedCp932Length(bytes), DecodeCp932(bytes).size()) << "round " << round;

    std::u16string text(rng() % 32, u'\0');
    // Two units in three fall in 0x3000–0x9FFF. The rest may be anything, lone surrogates
    // included.
    for (char16_t& c : text) c = static_cast<char16_t>(rng() % 3 ? 0x3000 + rng() % 0x7000 : rng() % 0x10000);
    ASSERT_EQ(EncodeCp932(text), EncodeWithIconv(text)) << "round " << round;
  }
}

using testing::FakeDesk;

// This builds lock-file text line by line (user, host, pid, time) for the cases to plant. Only
// host and pid vary.
std::string LockText(const std::string& host, long pid) {
  return "user someone\nhost " + host + "\npid " + std::to_string(pid) + "\ntime 2026-12-13T09:05:07Z\n";
}

// A process id that no process has: a child that has ended and been reaped.
pid_t GonePid() {
  // The child exits at once and waitpid reaps it, so the returned id belonged to a process that no
  // longer exists.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LockFile, TakenReleasedAndHeld) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  // The lock is a hidden file beside the guarded one, with a name derived from it.
  EXPECT_EQ(LockFile::LockPathOf(file), dir / ".Mivona.dat.mivona-lock");
  FakeDesk here;
  {
    // The block limits first's lifetime, so the check after it sees the lock released.
    LockFile first(file, here);
    ASSERT_TRUE(first.TryAcquire());
    const std::string owner = ReadBytes(first.LockPath());
    // The owner text names the fake desk's host and this process's pid, each on its own line.
    EXPECT_NE(owner.find("host desk1\n"), std::string::npos) << owner;
    EXPECT_NE(owner.find("pid " + std::to_string(getpid()) + "\n"), std::string::npos) << owner;
    // A copy on another machine sees it as held while it is fresh, and
    // gives up after five seconds of waiting.
    FakeDesk there;
    there.host = "desk2";
    LockFile second(file, there);
    // Acquire, unlike TryAcquire, waits and retries. The fake desk records the time it would have
    // slept, so the five-second limit shows in there.slept.
    EXPECT_FALSE(second.Acquire());
    EXPECT_EQ(there.slept, std::chrono::milliseconds(5000));
    // The failed attempt leaves the holder's lock file in place.
    EXPECT_TRUE(std::filesystem::exists(first.LockPath()));
  }
  EXPECT_FALSE(std::filesystem::exists(LockFile::LockPathOf(file))) << "released, the lock file goes";
}

TEST(LockFile, StaleLocksAreTakenOverAndFreshOnesWaitedFor) {
  struct Case {
    const char* name;
    std::string owner;         // the lock file's text
    std::chrono::seconds age;  // by its time, as the file system gave it
    bool taken;
  };
  // The id is taken once, before the cases, and serves every case that needs a process that is
  // gone.
  const pid_t gone = GonePid();
  for (const Case& c : {
           // The pid is checked only for this host. Another host's fresh lock is held even with a
           // gone pid, and its old lock is taken even though the pid runs, so there age alone
           // decides. An empty lock counts as being written and holds until it is older than 30 s.
           Case{"this host, the process is running", LockText("desk1", getpid()), std::chrono::seconds(0),
                false},
           Case{"this host, the process is gone", LockText("desk1", gone), std::chrono::seconds(0), true},
           Case{"another host, fresh", LockText("desk2", gone), std::chrono::seconds(29), false},
           Case{"another host, older than 30 s", LockText("desk2", getpid()), std::chrono::seconds(31), true},
           Case{"being written, fresh", "", std::chrono::seconds(0), false},
           Case{"being written, older than 30 s", "", std::chrono::seconds(31), true},
       }) {
    TempFolder dir;
    const std::string file = dir / "memo.txt";
    WriteBytes(LockFile::LockPathOf(file), c.owner);
    // The first entry leaves the access time alone. The second sets the modification time back by
    // the case's age.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - c.age.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, LockFile::LockPathOf(file).c_str(), times, 0), 0);
    FakeDesk here;
    LockFile lock(file, here);
    EXPECT_EQ(lock.TryAcquire(), c.taken) << c.name;
    const std::string now = ReadBytes(lock.LockPath());
    // A taken lock now holds this desk's owner text. A lock left alone must still hold exactly
    // what was written.
    EXPECT_TRUE(c.taken ? now.find("host desk1") != std::string::npos : now == c.owner)
        << c.name << ": " << now;
  }
}

TEST(LockFile, ALinkOrAFolderOrAnotherUsersFreshLockIsHeldAndLeftAlone) {
  TempFolder dir;
  const std::string file = dir / "Mivona.dat";
  const std::string lockPath = LockFile::LockPathOf(file);
  // Links and folders are held however old, and however long they are
  // seen: nothing can tell whose they are.
  FakeDesk stale;
  // The lock's own time is set a minute back; AT_SYMLINK_NOFOLLOW touches the link, not its
  // target. One attempt is made, the fake desk's clock moves on a minute, and a second attempt is
  // made. Both must fail.
  const auto heldAfterAMinute = [&] {
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, lockPath.c_str(), old, AT_SYMLINK_NOFOLLOW);
    EXPECT_FALSE(LockFile(file, stale).TryAcquire());
    stale.passed += std::chrono::minutes(1);
    EXPECT_FALSE(LockFile(file, stale).TryAcquire());
  };
  WriteBytes(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", lockPath);
  heldAfterAMinute();
  EXPECT_TRUE(std::filesystem::is_symlink(lockPath));
  // The target is unchanged, so the lock code neither removed nor wrote through the link.
  EXPECT_EQ(ReadBytes(dir / "target"), "kept");
  std::filesystem::remove(lockPath);
  std::filesystem::create_directory(lockPath);
  heldAfterAMinute();
  EXPECT_TRUE(std::filesystem::is_directory(lockPath));
  std::filesystem::remove(lockPath);

  WriteBytes(lockPath, LockText("desk9", getpid()));
  // The lock is given another user's ids. Changing an owner needs privilege, and the ASSERT stops
  // the test where that is refused.
  ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
  FakeDesk fresh;
  // The lock names a running pid on another host, is fresh, and belongs to another user, so it is
  // held.
  EXPECT_FALSE(LockFile(file, fresh).TryAcquire());
  struct stat st {};
  ASSERT_EQ(::lstat(lockPath.c_str(), &st), 0);
  // The owner is unchanged, so the lock was not replaced by one belonging to this user.
  EXPECT_EQ(st.st_uid, 65534u);
}

// stat follows links, so a link reports its target. A failed call records a failure and returns a
// zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The names are sorted for comparison with fixed lists, and dot names are included so leftovers
// are seen.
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
  // A save that writes a new file and renames it into place changes this inode number.
  const ino_t before = StatOf(path).st_ino;
  ASSERT_TRUE(SaveFile(path, "new text"));
  EXPECT_EQ(ReadBytes(path), "new text");
  // The permission bits 0640 must carry over to the new file.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_NE(StatOf(path).st_ino, before) << "not replaced by a rename";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"memo.txt"});
}

TEST(SaveFile, LinksStayLinksAndTheFileTheyNameIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    // Each case makes memo.txt. written is the path inside the folder that must hold the saved
    // text.
    std::function<void(const TempFolder&)> make;  // makes "memo.txt" in dir
    std::string written;                          // the file that must hold the new text
  };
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
         // This is longer than "new", so stale bytes would show if an in-place write did not
         // truncate.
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
    // The link text is kept exactly, relative or absolute, to show afterwards that the link itself
    // was untouched.
    const fs::path linkTarget = wasLink ? fs::read_symlink(dir.path() / "memo.txt") : fs::path();
    // Zero marks a target that does not exist before the save.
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
    // Only a target that did not exist may be added, as with the link to a missing file. Every
    // other case keeps exactly its names.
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
  // Only dot + "memo.txt" + ".mivona-" + six characters, as an unlocked regular file, is removed:
  // Ab12Cd and zz9999 go. The shorter and longer suffixes, the other base name, the name without a
  // dot, the locked Lock01 and the folder Dir001 all stay.
  for (const char* name : {".memo.txt.mivona-Ab12Cd", ".memo.txt.mivona-zz9999", ".memo.txt.mivona-Ab12C",
                           ".memo.txt.mivona-Ab12Cde", ".other.txt.mivona-Ab12Cd", "memo.txt.mivona-Ab12Cd",
                           ".memo.txt.mivona-Lock01", "memo.txt"})
    WriteBytes(dir / name, "x");
  std::filesystem::create_directory(dir.path() / ".memo.txt.mivona-Dir001");
  // A save running in another program holds a lock on its temporary file.
  const int running = ::open((dir / ".memo.txt.mivona-Lock01").c_str(), O_RDONLY | O_CLOEXEC);
  // A read-only descriptor can hold flock's exclusive lock, and it is kept until close, after the
  // save.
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
  // The sizes are 244, 255, 255, 255 and 254 bytes, so any temporary name must cut them, with cuts
  // falling inside two-, three- and four-byte characters.
  for (const std::string& name : {repeat("あ", 80) + ".txt", repeat("x", 255), "x" + repeat("あ", 84) + "yz",
                                  repeat("😀", 63) + ".tx", "é" + repeat("ü", 125) + ".t"}) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    ASSERT_LE(name.size(), 255u);
    TempFolder dir;
    const std::string path = dir / name;
    ASSERT_TRUE(SaveFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");

    std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path);
    ASSERT_TRUE(temp.has_value());
    const std::string tempName = std::filesystem::path(temp->path).filename();
    EXPECT_LE(tempName.size(), 255u);
    // Valid UTF-8 means the cut stopped at a character boundary.
    EXPECT_TRUE(DecodeUtf8(tempName).has_value()) << "a character cut: " << tempName;
    EXPECT_EQ(tempName.front(), '.');
    EXPECT_NE(tempName.find(".mivona-"), std::string::npos) << tempName;
    // Closing leaves the file on disk with no lock held.
    temp->file.Close();  // as a killed save leaves it

    // A name that differs only where the temporary name is cut keeps its
    // own leftovers.
    std::string sibling = name;
    // Step back from the middle byte over continuation bytes to a character's start. In the 80 "あ"
    // name, byte 122 steps back to 120.
    std::size_t middle = sibling.size() / 2;
    while ((sibling[middle] & 0xC0) == 0x80) --middle;
    // Each byte of that one character becomes an ASCII letter, so the length is kept and the text
    // stays valid. The letter is "y" only where the original was "x", so the name always changes.
    for (std::size_t i = middle; i == middle || (i < sibling.size() && (sibling[i] & 0xC0) == 0x80); ++i)
      sibling[i] = name[middle] == 'x' ? 'y' : 'x';
    std::optional<TemporaryFile> siblingTemp = MakeTemporaryFileBeside(dir / sibling);
    ASSERT_TRUE(siblingTemp.has_value());
    siblingTemp->file.Close();
    const std::string siblingTempName = std::filesystem::path(siblingTemp->path).filename();

    // Of the two leftovers, only the one belonging to name may be removed by this save.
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
  auto put = [&](std::uint32_t value, int bytes) {
    // Low byte first: put(2, 4) appends 02 00 00 00.
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(2, 4);
  const std::uint32_t undefined = 0xFFFFFFFF;
  // After the 4-byte header come five 8-byte entries, 44 bytes in all. undefined stands in the id
  // field of entries that have none.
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
  std::string value(4096, '\0');
  // getxattr reports the value's real length, to which the string is cut. A negative result means
  // there is no such attribute.
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return "(none)";
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST(SaveFile, AReplacementKeepsExtendedAttributesAndAcls) {
  TempFolder work, small;
  // Mounting a 1 MiB tmpfs needs root. When it fails, only that pass is skipped.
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
    // Where either attribute cannot be set, that place is skipped rather than failed.
    if (::setxattr(path.c_str(), "user.mivona.note", note.data(), note.size(), 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      std::printf("%s skipped: no user attributes or ACLs there\n", where);
      continue;
    }
    ASSERT_TRUE(SaveFile(path, "new")) << where;
    EXPECT_EQ(ReadBytes(path), "new") << where;
    EXPECT_EQ(AttributeOf(path, "user.mivona.note"), note) << where;
    // The ACL must come through byte for byte on the replacement file.
    EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), acl) << where;
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u) << where;  // the group bits are the ACL's mask
    EXPECT_EQ(NamesIn(dir->path()), std::vector<std::string>{"memo.txt"}) << where;
  }
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  // Neither the FIFO nor the character device is read. Reading /dev/zero never ends, and opening a
  // FIFO can wait for a writer.
  EXPECT_EQ(ReadRegularFile(dir / "fifo").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("/dev/zero").status, ReadStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile(dir.path().string()).status, ReadStatus::kNotRegular);
  // A missing name is told apart from a refused one.
  EXPECT_EQ(ReadRegularFile(dir / "none").status, ReadStatus::kMissing);
}

// what labels the case, bytes is the name on disk, text is the name as listed and shown is how it
// is displayed.
struct NameCase {
  const char* what;
  std::string bytes;  // the name on disk
  std::u16string text, shown;
};

// Each name is listed as a text of its own, shown as it reads, and its path
// comes back to the file's own bytes, inside a folder named in code page 932.
TEST(NativeNames, ListedAsTextAndFoundByTheirOwnBytes) {
  const std::string folderBytes = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  // As the cases show, a name that is valid UTF-8 is listed as that text. Any other name is listed
  // with every byte b as the unit 0xDC00 + b, even bytes that would be valid UTF-8 alone, as in
  // the mixed case. The shown form reads those bytes as code page 932 and puts "?" for bytes that
  // form no character there.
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
    // The folder is listed in escapes but shown read as code page 932.
    EXPECT_EQ(ShownName(folders[0].name), u"フォルダ");
    const std::u16string folder = JoinFolderAndFile(root, folders[0].name);
    const std::vector<FolderEntry> files = ListFolder(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].folder);
    EXPECT_EQ(files[0].name, c.text);
    // NameFromNative must give the same text for the raw bytes that listing gave.
    EXPECT_EQ(NameFromNative(c.bytes), c.text);
    EXPECT_EQ(ShownNameIn(folder, files[0].name), c.shown);
    const std::u16string path = JoinFolderAndFile(folder, files[0].name);
    // The shown path joins each name's shown form with "/".
    EXPECT_EQ(ShownPath(path), ShownPath(root) + u"/フォルダ/" + c.shown);
    // The escapes turn back into exactly the bytes on disk, for the folder and the file alike.
    EXPECT_EQ(PathToNative(path), dir / folderBytes + "/" + c.bytes);
  }
}

// Any bytes a name may have come back from its text, whatever they are.
TEST(NativeNames, EveryNameComesBackToItsBytes) {
  std::mt19937 random(29);
  for (int i = 0; i < 20000; ++i) {
    // Names are 1 to 12 bytes long; a third of the bytes are ASCII and two thirds come from
    // 0x80–0xFF.
    std::string bytes(1 + random() % 12, '\0');
    for (char& byte : bytes) {
      // Mostly the bytes of code page 932 and UTF-8, some ASCII; never "/" or NUL.
      do byte = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
      while (byte == '/' || byte == '\0');
    }
    // Turning bytes into text and back must be lossless for any name.
    ASSERT_EQ(NameToNative(NameFromNative(bytes)), bytes) << ::testing::PrintToString(bytes);
  }
}

// A name in code page 932 and the same name in UTF-8 are two files, each
// listed, shown apart and found by its own bytes, also where one of them is
// a folder, and also after the other is gone.
TEST(NativeNames, TwoNamesThatReadTheSameStayTwo) {
  const std::string utf8 = "\xE3\x83\xA1\xE3\x83\xA2.txt", cp932 = "\x83\x81\x83\x82.txt";  // メモ.txt
  // With the empty string both entries are files. The other two values make the UTF-8 name or the
  // code page 932 name a folder.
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
    // While both exist, the code page 932 name shows a "?" for each of its characters, so the two
    // entries do not look alike on screen.
    EXPECT_EQ(ShownNameIn(root, inCp932.name), u"????.txt");
    EXPECT_EQ(ShownNameIn(root, inUtf8.name), u"メモ.txt");
    EXPECT_EQ(ShownPath(JoinFolderAndFile(root, inCp932.name)), ShownPath(root) + u"/????.txt");
    // Each entry's path leads back to its own bytes, never to the other file that reads the same.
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
  // The listed folder keeps its code page 932 bytes as escapes.
  const std::u16string listed = JoinFolderAndFile(root, ListFolder(root).at(0).name);
  // The name typed after it is encoded as UTF-8, while the folder keeps its bytes.
  EXPECT_EQ(PathToNative(listed + u"/新規.txt"), dir / folderBytes + "/\xE6\x96\xB0\xE8\xA6\x8F.txt");
  // Typed in full, the folder name is UTF-8 too, so this names a different folder from the one on
  // disk.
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
  // This shown form is what the path field displays and the user edits.
  ASSERT_EQ(ShownPath(kept), u"/tmp/フォルダ/メモ.txt");
  const struct {
    // Parts left as shown keep their escapes, and typed parts are plain text. "メモ2.txt" keeps the
    // escaped メモ and adds "2.txt"; "モ.txt" keeps the escaped モ; a changed folder still lets the
    // kept file name keep its bytes.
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
    // Showing the result again must give back exactly what the user typed.
    EXPECT_EQ(ShownPath(edited), c.edited);
  }
  // A path without escapes is what was typed.
  EXPECT_EQ(EditedPath(u"/tmp/a.txt", u"/tmp/b.txt"), u"/tmp/b.txt");
}

TEST(OpenMemoFile, AFifoOrADeviceIsNotRead) {
  TempFolder dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  for (const std::string& path : {dir / "fifo", std::string("/dev/zero")}) {
    MemoPad pad;
    testing::FakeDialogs dialogs{kYes};
    // This is unsaved text that the refused open must leave untouched.
    pad.memo.Set(u"unsaved\r\n");
    pad.SetFilePathText(std::u16string(path.begin(), path.end()));
    pad.memoPath = pad.FilePathText();
    MemoStamps stamps;
    OpenMemoFile(pad, dialogs, stamps);
    EXPECT_EQ(pad.memo.Text(), u"unsaved\r\n") << path;
    // Two dialogs are shown, and the second is the read error with its title.
    ASSERT_EQ(dialogs.shown.size(), 2u) << path;
    EXPECT_EQ(dialogs.shown[1],
              (testing::FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
  }
}

}  // namespace
}  // namespace mivona
