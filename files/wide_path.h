#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "files/utf8.h"

namespace mivona {

// The UTF-16 that Windows takes for a path the program holds in UTF-8. Only
// the Windows halves of the file functions need it.
inline std::wstring WidePath(const std::string& path) {
  const std::optional<std::u16string> text = DecodeUtf8(path);
  if (!text) return {};  // names no file: every call with it fails
  return std::wstring(text->begin(), text->end());
}

// The whole path Windows makes of path, from the current folder; empty
// where it cannot.
inline std::wstring FullWidePath(const std::string& path) {
  const std::wstring wide = WidePath(path);
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return {};
  return std::wstring(full.data(), length);
}

}  // namespace mivona
