// What the Start menu's entry starts: Mivona in the user's own working
// folder, %USERPROFILE%\Mivona, where the program keeps its phrase
// histories and finds its help text. The first start makes the folder and
// copies the help text into it; a help text already there is the user's.
#include <shlobj.h>
#include <windows.h>

#include <string>

namespace {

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

int Fail(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Mivona", MB_OK | MB_ICONERROR);
  return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring here = ProgramFolder();
  const std::wstring profile = UserProfileFolder();
  if (profile.empty()) return Fail(L"ユーザーのフォルダが見つかりません。");
  const std::wstring folder = profile + L"\\Mivona";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return Fail(L"フォルダ " + folder + L" を作成できませんでした。");
  CopyFileW((here + L"\\Readme.txt").c_str(), (folder + L"\\Readme.txt").c_str(), /*bFailIfExists=*/TRUE);

  const std::wstring program = here + L"\\mivona.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process))
    return Fail(L"Mivona を起動できませんでした。");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
