#include <windows.h>

#include <stdexcept>
#include <string>

#include "measure.h"
#include "system.h"

namespace mivona::bench {
namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

HANDLE OpenToWrite(const std::filesystem::path& path, bool inherit) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inherit};
  const HANDLE file =
      ::CreateFileW(path.empty() ? L"NUL" : path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                    &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path.string());
  return file;
}

}  // namespace

double ConvertMs(const std::string& from, const std::string& to, const std::filesystem::path& file,
                 const std::filesystem::path& out) {
  const std::wstring program = Beside(L"cp932_convert.exe");
  std::wstring command =
      L"\"" + program + L"\" -f " + Wide(from) + L" -t " + Wide(to) + L" \"" + file.wstring() + L"\"";
  const HANDLE output = OpenToWrite(out, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const auto start = Stopwatch::now();
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    ::CloseHandle(output);
    throw std::runtime_error("cp932_convert cannot be started");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  const double ms = Ms(Stopwatch::now() - start);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(output);
  if (status != 0) throw std::runtime_error("cp932_convert failed");
  return ms;
}

// Windows flushes a file; a rename is made durable by the file system's
// own journal, with no folder to flush.
double FlushMs(const std::filesystem::path& path, const std::string& bytes) {
  const HANDLE file = OpenToWrite(path, false);
  DWORD written = 0;
  if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    ::CloseHandle(file);
    throw std::runtime_error("cannot write " + path.string());
  }
  const double ms = TimeMs([&] { ::FlushFileBuffers(file); });
  ::CloseHandle(file);
  return ms;
}

void Settle(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(file);
  ::CloseHandle(file);
}

}  // namespace mivona::bench
