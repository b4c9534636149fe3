#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <utility>

#include "files/file_stamp.h"
#include "files/memo_tree.h"
#include "files/native_names.h"
#include "files/system_posix.h"

namespace mivona {
namespace {

// Deeper than any office files its memos; what lies deeper is not searched.
constexpr int kDeepest = 64;

bool IsMemoName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".txt";
}

struct Walk {
  const std::function<bool()>& stop;
  std::vector<MemoTreeFile>& found;
  std::size_t mostFiles;
  dev_t device;  // the searched folder's file system
  std::set<std::pair<dev_t, ino_t>> seen;
  bool complete = true;
  bool cut = false;

  // Lists the folder open as fd, whose paths are given, and walks its subfolders.
  void Folder(int fd, const std::u16string& folder, const std::string& native, const std::u16string& relative,
              int depth) {
    if (stop()) {
      complete = false;
      return;
    }
    struct stat self {};
    if (::fstat(fd, &self) != 0 || self.st_dev != device || !seen.insert({self.st_dev, self.st_ino}).second)
      return;
    const int listed = ::dup(fd);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
      ::close(listed);
      return;
    }
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      struct stat st {};
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        subfolders.push_back(name);
        continue;
      }
      if (!IsMemoName(name)) continue;
      // A link counts as the file it names, and one that names nothing is
      // left out, as in the file list; one that cannot be followed (a loop)
      // is a memo that cannot be read.
      if (S_ISLNK(st.st_mode)) {
        struct stat named {};
        if (::fstatat(fd, name.c_str(), &named, 0) == 0) {
          if (!S_ISREG(named.st_mode)) continue;
          st = named;
        } else if (errno == ENOENT) {
          continue;
        }
      } else if (!S_ISREG(st.st_mode)) {
        continue;
      }
      if (found.size() == mostFiles) {
        cut = true;
        break;
      }
      const std::u16string shown = NameFromNative(name);
      found.push_back({folder, shown, relative.empty() ? shown : relative + u'/' + shown, native + '/' + name,
                       InfoOfStat(st)});
    }
    ::closedir(dir);
    if (depth >= kDeepest || cut) return;
    for (const std::string& name : subfolders) {
      // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
      const FileHandle sub(
          ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (!sub.valid()) continue;
      const std::u16string shown = NameFromNative(name);
      Folder(DescriptorOf(sub), (folder == u"/" ? u"" : folder) + u'/' + shown, native + '/' + name,
             relative.empty() ? shown : relative + u'/' + shown, depth + 1);
      if (!complete || cut) return;
    }
  }
};

}  // namespace

std::vector<MemoTreeFile> MemoFilesUnder(const std::u16string& folder, const std::function<bool()>& stop,
                                         bool& complete, std::size_t mostFiles, bool& cut) {
  std::vector<MemoTreeFile> found;
  std::string native = PathToNative(folder);
  const FileHandle folderFile(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  struct stat root {};
  Walk walk{
      stop, found, mostFiles, ::fstat(DescriptorOf(folderFile), &root) == 0 ? root.st_dev : dev_t{}, {}};
  if (folderFile.valid()) {
    std::u16string shown = folder;
    // The root's paths take no second separator.
    if (native.size() > 1 && native.back() == '/') native.pop_back();
    if (shown.size() > 1 && shown.back() == u'/') shown.pop_back();
    walk.Folder(DescriptorOf(folderFile), shown, native == "/" ? "" : native, u"", 0);
  }
  complete = walk.complete;
  cut = walk.cut;
  return found;
}

LocalTime LocalTimeOf(const FileInfo& stamp) {
  const std::time_t seconds = static_cast<std::time_t>(ModifiedSeconds(stamp));
  struct tm local {};
  if (!::localtime_r(&seconds, &local)) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace mivona
