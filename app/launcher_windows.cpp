// What the Start menu's entry starts: Mivona in the folder that keeps the
// phrase histories and memos, where the program also finds its help text.
// The installer keeps that folder as the value Folder of Software\Mivona,
// under HKEY_CURRENT_USER for a per-user install or HKEY_LOCAL_MACHINE for
// all users (the user's own value first); it may name %USERPROFILE% and the
// like. The default, %USERPROFILE%\Mivona, is made on the user's first start;
// any other folder, such as the office's shared folder, must be there: while
// it cannot be reached a box asks 再試行 / キャンセル, and the program is
// never started somewhere else. The help text is copied into the folder
// where it has none; one already there is the user's.
#include <shlobj.h>
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/unreachable_folder.h"
#include "core/dialogs.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Mivona";
constexpr wchar_t kFolderValue[] = L"Folder";

// The folder that holds this program, mivona.exe and Readme.txt.
std::wstring ProgramFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring UserProfileFolder() {
  PWSTR profile = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profile))) folder = profile;
  CoTaskMemFree(profile);
  return folder;
}

std::wstring ExpandedEnvironment(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return text;
  std::wstring expanded(size, L'\0');
  const DWORD written = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), size);
  if (written == 0 || written > size) return text;
  expanded.resize(written - 1);
  return expanded;
}

// The folder set under root, with %NAME% expanded; nothing where none is set.
std::optional<std::wstring> FolderSetting(HKEY root) {
  constexpr DWORD kStrings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  LSTATUS status = RegGetValueW(root, kSettingsKey, kFolderValue, kStrings, nullptr, nullptr, &size);
  std::wstring value;
  DWORD type = REG_NONE;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    value.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegGetValueW(root, kSettingsKey, kFolderValue, kStrings, &type, value.data(), &size);
    if (status == ERROR_SUCCESS) {
      value.resize(value.find(L'\0'));
      return type == REG_EXPAND_SZ ? ExpandedEnvironment(value) : value;
    }
  }
  return std::nullopt;
}

// A folder named from a drive (C:\…) or a server (\\server\share\…): only
// such a name means the same folder wherever the launcher starts.
bool IsFullName(std::wstring_view name) {
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (name.size() >= 3 && separator(name[0]) && separator(name[1])) return true;
  const wchar_t drive = name.empty() ? 0 : static_cast<wchar_t>(name[0] | 0x20);
  return name.size() >= 3 && drive >= L'a' && drive <= L'z' && name[1] == L':' && separator(name[2]);
}

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
  auto trimmed = [](std::wstring_view name) {
    while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.remove_suffix(1);
    return name;
  };
  a = trimmed(a);
  b = trimmed(b);
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              /*bIgnoreCase=*/TRUE) == CSTR_EQUAL;
}

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
  const bool ends = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  return folder + (ends ? L"" : L"\\") + name;
}

int Fail(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Mivona", MB_OK | MB_ICONERROR);
  return 1;
}

// Asks while the folder cannot be reached; false for キャンセル.
bool WaitForFolder(const std::wstring& folder) {
  while (!IsFullName(folder) || !IsFolder(folder)) {
    const std::u16string text = mivona::UnreachableFolderMessage(
        std::u16string_view(reinterpret_cast<const char16_t*>(folder.data()), folder.size()));
    const int answer = MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()),
                                   reinterpret_cast<const wchar_t*>(mivona::kPlainTitle),
                                   mivona::kStyleDriveError | MB_SETFOREGROUND);
    if (answer != IDRETRY) return false;
  }
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring here = ProgramFolder();
  const std::wstring profile = UserProfileFolder();
  std::optional<std::wstring> folder = FolderSetting(HKEY_CURRENT_USER);
  if (!folder) folder = FolderSetting(HKEY_LOCAL_MACHINE);
  if (!folder || folder->empty() || (!profile.empty() && SameFolder(*folder, profile + L"\\Mivona"))) {
    if (profile.empty()) return Fail(L"ユーザーのフォルダが見つかりません。");
    folder = profile + L"\\Mivona";
    if (!CreateDirectoryW(folder->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return Fail(L"フォルダ " + *folder + L" を作成できませんでした。");
  }
  if (!WaitForFolder(*folder)) return 1;
  CopyFileW(InFolder(here, L"Readme.txt").c_str(), InFolder(*folder, L"Readme.txt").c_str(),
            /*bFailIfExists=*/TRUE);

  const std::wstring program = InFolder(here, L"mivona.exe");
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder->c_str(), &startup, &process))
    return Fail(L"Mivona を起動できませんでした。");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
