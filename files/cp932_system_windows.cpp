#include <windows.h>

#include "files/cp932_system.h"

namespace mivona {
namespace {

// Named, never CP_ACP: the files are code page 932 whatever the system's
// own code page is.
constexpr UINT kCodePage = 932;

}  // namespace

struct SystemCp932::State {};

SystemCp932::SystemCp932() = default;
SystemCp932::~SystemCp932() = default;

std::optional<char16_t> SystemCp932::Decode(std::string_view bytes) {
  wchar_t out[4];
  const int n = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), out, 4);
  if (n != 1) return std::nullopt;
  return static_cast<char16_t>(out[0]);
}

std::string SystemCp932::Encode(char16_t c) {
  // No best fit ("∞" as "8", "ａ" as "a"): a character without its own
  // code is reported as such, and the program writes "?" for it.
  const wchar_t in = static_cast<wchar_t>(c);
  char bytes[4];
  BOOL substituted = FALSE;
  const int n =
      ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &in, 1, bytes, sizeof bytes, "?", &substituted);
  if (substituted || (n != 1 && n != 2)) return {};
  return std::string(bytes, static_cast<std::size_t>(n));
}

}  // namespace mivona
