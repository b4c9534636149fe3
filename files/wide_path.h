#pragma once

#include <optional>
#include <string>

#include "files/utf8.h"

namespace mivona {

// The UTF-16 that Windows takes for a path the program holds in UTF-8. Only
// the Windows halves of the file functions need it.
inline std::wstring WidePath(const std::string& path) {
  const std::optional<std::u16string> text = DecodeUtf8(path);
  if (!text) return {};  // names no file: every call with it fails
  return std::wstring(text->begin(), text->end());
}

}  // namespace mivona
