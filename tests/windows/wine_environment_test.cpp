// The Windows tests run under Wine; these check that the prefix behaves as
// a Japanese office's Windows does, which the program's other tests assume.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// Files are read and written in code page 932 when the ANSI code page is it.
TEST(WineEnvironment, AnsiCodePageIsJapanese) { EXPECT_EQ(GetACP(), 932u); }

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool faceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The memo's faces exist (through the IPA fonts), so text is measured with
// their metrics and not a fallback's.
TEST(WineEnvironment, WindowsJapaneseFacesAreInstalled) {
  for (const wchar_t* face : {L"ＭＳ Ｐゴシック", L"ＭＳ ゴシック"}) {
    EXPECT_TRUE(faceInstalled(face)) << "face " << std::wstring(face).size() << " characters long";
  }
  EXPECT_FALSE(faceInstalled(L"Mivona No Such Face"));
}

}  // namespace
