#include <windows.h>

#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/utf8.h"
#include "files/wide_path.h"

namespace mivona {

const char16_t kPathSeparator = u'\\';

std::string PathToNative(const std::u16string& path) { return EncodeUtf8(path); }

std::u16string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return u"C:\\";
    if (length < folder.size()) return std::u16string(folder.begin(), folder.begin() + length);
    folder.resize(length);
  }
}

bool FolderCanBeListed(const std::u16string& folder) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(EncodeUtf8(folder)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<FolderEntry> ListFolder(const std::u16string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring pattern(folder.begin(), folder.end());
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
    // Hidden as Linux hides them, by a leading dot, and as Windows does.
    if (name.empty() || name[0] == u'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A link or junction counts by what it names.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      const DWORD named = ::GetFileAttributesW(WidePath(EncodeUtf8(folder + u'\\' + name)).c_str());
      if (named == INVALID_FILE_ATTRIBUTES) continue;
      entries.push_back({name, (named & FILE_ATTRIBUTE_DIRECTORY) != 0});
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) continue;
    entries.push_back({name, isFolder});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

}  // namespace mivona
