#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "files/cp932.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/utf8.h"

namespace mivona {

const char16_t kPathSeparator = u'/';
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PathToNative(const std::u16string& path) {
  std::string native;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find(u'/', start);
    const std::u16string_view name = std::u16string_view(path).substr(
        start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
    std::string bytes = NameToNative(name);
    if (!HasEscape(name)) {
      // A name that decoded from code page 932 has no escapes and reads as UTF-8.
      const std::string cp932 = EncodeCp932(name);
      if (cp932 != bytes && !DecodeUtf8(cp932) && NameFromNative(cp932) == name && !Exists(native + bytes) &&
          Exists(native + cp932))
        bytes = cp932;
    }
    native += bytes;
    if (slash == std::u16string::npos) break;
    native += '/';
    start = slash + 1;
  }
  return native;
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
