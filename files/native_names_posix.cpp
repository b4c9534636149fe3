#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "files/memo_path.h"
#include "files/native_names.h"

namespace mivona {

const char16_t kPathSeparator = u'/';

std::string PathToNative(const std::u16string& path) {
  std::string native;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find(u'/', start);
    native += NameToNative(
        std::u16string_view(path).substr(start, slash == std::u16string::npos ? slash : slash - start));
    if (slash == std::u16string::npos) return native;
    native += '/';
    start = slash + 1;
  }
}

std::u16string CurrentFolder() {
  for (std::size_t size = 256;; size *= 2) {
    std::string folder(size, '\0');
    if (::getcwd(folder.data(), folder.size())) return PathFromNative(folder.c_str());
    if (errno != ERANGE) return u"/";
  }
}

bool FolderCanBeListed(const std::u16string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(PathToNative(folder).c_str()), ::closedir);
  return dir != nullptr;
}

std::vector<FolderEntry> ListFolder(const std::u16string& folder) {
  std::vector<FolderEntry> entries;
  std::string native = PathToNative(folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), ::closedir);
  if (!dir) return entries;
  if (native.empty() || native.back() != '/') native += '/';
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (::stat((native + entry->d_name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      entries.push_back({NameFromNative(name), true});
    else if (S_ISREG(st.st_mode))
      entries.push_back({NameFromNative(name), false});
  }
  return entries;
}

}  // namespace mivona
