#include <windows.h>

#include "files/memo_tree.h"
#include "files/system_windows.h"
#include "files/utf8.h"
#include "files/wide_path.h"

namespace mivona {
namespace {

// Deeper than any office files its memos; what lies deeper is not searched.
constexpr int kDeepest = 64;

bool IsMemoName(const std::u16string& name) {
  if (name.size() < 4) return false;
  std::u16string tail = name.substr(name.size() - 4);
  for (char16_t& c : tail) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
  return tail == u".txt";
}

struct Walk {
  const std::function<bool()>& stop;
  std::vector<MemoTreeFile>& found;
  std::size_t mostFiles;
  bool complete = true;
  bool cut = false;

  void Folder(const std::u16string& folder, const std::u16string& relative, int depth) {
    if (stop()) {
      complete = false;
      return;
    }
    std::u16string pattern = folder;
    if (pattern.empty() || (pattern.back() != u'\\' && pattern.back() != u'/')) pattern += u'\\';
    const std::u16string prefix = pattern;
    pattern += u'*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileExW(WidePath(EncodeUtf8(pattern)).c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::u16string> subfolders;
    do {
      const std::u16string name(reinterpret_cast<const char16_t*>(entry.cFileName));
      const DWORD attributes = entry.dwFileAttributes;
      // Hidden as Linux hides them, by a leading dot, and as Windows does.
      if (name.empty() || name[0] == u'.' || (attributes & FILE_ATTRIBUTE_HIDDEN)) continue;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link or junction to a folder is not followed, nor a volume
        // mounted in a folder, which is one too.
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) subfolders.push_back(name);
        continue;
      }
      if ((attributes & FILE_ATTRIBUTE_DEVICE) || !IsMemoName(name)) continue;
      const std::u16string path = prefix + name;
      FileInfo stamp = InfoOfListed(entry);
      // A link to a file counts as the file it names.
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FILE_ATTRIBUTE_DATA named{};
        if (!::GetFileAttributesExW(WidePath(EncodeUtf8(path)).c_str(), GetFileExInfoStandard, &named) ||
            (named.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          continue;
        stamp = InfoOfListed(named);
      }
      if (found.size() == mostFiles) {
        cut = true;
        break;
      }
      found.push_back(
          {folder, name, relative.empty() ? name : relative + u'\\' + name, EncodeUtf8(path), stamp});
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    if (depth >= kDeepest || cut) return;
    for (const std::u16string& name : subfolders) {
      Folder(prefix + name, relative.empty() ? name : relative + u'\\' + name, depth + 1);
      if (!complete || cut) return;
    }
  }
};

}  // namespace

std::vector<MemoTreeFile> MemoFilesUnder(const std::u16string& folder, const std::function<bool()>& stop,
                                         bool& complete, std::size_t mostFiles, bool& cut) {
  std::vector<MemoTreeFile> found;
  Walk walk{stop, found, mostFiles};
  std::u16string root = folder;
  // A drive's root keeps its separator (C:\); other folders are written without it.
  if (root.size() > 3 && (root.back() == u'\\' || root.back() == u'/')) root.pop_back();
  walk.Folder(root, u"", 0);
  complete = walk.complete;
  cut = walk.cut;
  return found;
}

LocalTime LocalTimeOf(const FileInfo& stamp) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(TicksOf(stamp.modifiedNs));
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return {};
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace mivona
