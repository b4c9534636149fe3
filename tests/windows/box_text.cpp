// Prints what a shown message box says, as the tests under Wine read the
// screen: its handle (a box shown anew has another), its title, then the
// text of each of its controls (the message and the buttons), one a line,
// in UTF-8.
//   box_text.exe TITLE
// Exits 1 where no box of that title is shown.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  // The class of dialog boxes, which MessageBox makes.
  const HWND box = FindWindowW(L"#32770", argv[1]);
  if (!box || !IsWindowVisible(box)) return 1;
  std::wstring lines = std::to_wstring(reinterpret_cast<std::uintptr_t>(box)) + L"\n" + TextOf(box) + L"\n";
  for (HWND control = GetWindow(box, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
    lines += TextOf(control) + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), utf8.data(), size, nullptr,
                      nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}
