// The lock file on Windows: the processes it names, by their handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "files/file_system.h"
#include "files/lock_file.h"
#include "support/test_support.h"

namespace mivona {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
// A process that is running, this one, and one that has ended.
TEST(LockFile, AProcessIsGoneOnceItHasEnded) {
  // The running process of this test must never be judged gone, whatever ProcessIsGone reads of
  // it.
  EXPECT_FALSE(ProcessIsGone(static_cast<long>(::GetCurrentProcessId())));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"cmd.exe /c exit 0";
  // The child runs cmd.exe to exit at once, with no console window; waiting on its handle until it
  // is signaled makes sure it has ended before its id is checked.
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process));
  ::WaitForSingleObject(process.hProcess, INFINITE);
  const long pid = static_cast<long>(process.dwProcessId);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Both handles are closed by now, so the check sees the ended process with nothing of this test
  // still open on it.
  EXPECT_TRUE(ProcessIsGone(pid));
}

TEST(LockFile, TheLockFileNamesThisUserMachineAndProcess) {
  TempFolder dir;
  LockFile lock(dir / "Mivona.dat");
  ASSERT_TRUE(lock.TryAcquire());
  const std::string owner = ReadBytes(lock.LockPath());
  wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // size goes in as the buffer's length in characters, and the name comes back null-terminated so
  // it converts as a path.
  ASSERT_TRUE(::GetComputerNameW(machine, &size));
  EXPECT_NE(owner.find("host " + testing::PathText(std::filesystem::path(machine)) + "\n"), std::string::npos)
      << owner;
  EXPECT_NE(owner.find("pid " + std::to_string(::GetCurrentProcessId()) + "\n"), std::string::npos) << owner;
  // A second lock on the same file, even from this process, is refused while the first holds it;
  // after Release the same object succeeds, so a refusal leaves it able to try again.
  LockFile second(dir / "Mivona.dat");
  EXPECT_FALSE(second.TryAcquire());
  lock.Release();
  EXPECT_TRUE(second.TryAcquire());
}

}  // namespace
}  // namespace mivona
