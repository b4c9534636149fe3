// Starts programs and waits for their windows, the Windows way: the
// program's top-level window of at least the width asked for, shown.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "measure.h"
#include "start_process.h"

namespace mivona::bench {
namespace {

struct Looking {
  DWORD process;
  int minWidth;
  Started* started;
  bool found = false;
};

BOOL CALLBACK LookAt(HWND window, LPARAM parameter) {
  auto* looking = reinterpret_cast<Looking*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  RECT client{};
  if (process != looking->process || !::IsWindowVisible(window) || !::GetClientRect(window, &client) ||
      client.right - client.left < looking->minWidth)
    return TRUE;
  looking->started->width = client.right - client.left;
  looking->started->height = client.bottom - client.top;
  looking->found = true;
  return FALSE;
}

}  // namespace

Started StartAndWait(const std::string& program, const std::filesystem::path& folder, int minWidth,
                     int idleSeconds, const std::vector<std::string>& arguments) {
  if (idleSeconds > 0) throw std::runtime_error("the idle time is measured on Linux only");
  const std::wstring path = std::filesystem::path(program).wstring();
  std::wstring command = L"\"" + path + L"\"";
  for (const std::string& a : arguments) command += L" " + std::wstring(a.begin(), a.end());
  // What it says goes nowhere, as on Linux.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nowhere;
  startup.hStdError = nowhere;
  PROCESS_INFORMATION process{};
  Started started;
  const auto start = Stopwatch::now();
  const bool created = ::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.wstring().c_str(), &startup, &process);
  const DWORD error = created ? 0 : ::GetLastError();
  ::CloseHandle(nowhere);
  if (!created)
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
  Looking looking{process.dwProcessId, minWidth, &started};
  // Looked for every millisecond: a window shown sets its visible state at once.
  while (!looking.found) {
    ::EnumWindows(LookAt, reinterpret_cast<LPARAM>(&looking));
    if (looking.found) break;
    if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0 ||
        Stopwatch::now() - start > std::chrono::seconds(60)) {
      ::TerminateProcess(process.hProcess, 1);
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
      throw std::runtime_error(program + " showed no window");
    }
  }
  started.ms = Ms(Stopwatch::now() - start);
  ::TerminateProcess(process.hProcess, 0);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return started;
}

}  // namespace mivona::bench
