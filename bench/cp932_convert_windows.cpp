// The part of iconv that the benchmarks run, on Windows' own converter:
//   cp932_convert -f CP932|UTF-16LE -t UTF-16LE|CP932 FILE
// reads FILE and writes it converted to standard output, with
// MultiByteToWideChar and WideCharToMultiByte for code page 932, as a
// Windows program converts it. Exits 1 when it cannot.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

bool ReadWhole(const wchar_t* path, std::string& bytes) {
  const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  DWORD read = 0;
  const bool ok = ::GetFileSizeEx(file, &size) &&
                  (bytes.resize(static_cast<std::size_t>(size.QuadPart)), true) &&
                  ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                  read == bytes.size();
  ::CloseHandle(file);
  return ok;
}

bool WriteOut(const void* data, std::size_t size) {
  DWORD written = 0;
  return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), data, static_cast<DWORD>(size), &written, nullptr) &&
         written == size;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 6 || std::wcscmp(argv[1], L"-f") != 0 || std::wcscmp(argv[3], L"-t") != 0) return 2;
  const bool decode = std::wcscmp(argv[2], L"CP932") == 0 && std::wcscmp(argv[4], L"UTF-16LE") == 0;
  const bool encode = std::wcscmp(argv[2], L"UTF-16LE") == 0 && std::wcscmp(argv[4], L"CP932") == 0;
  std::string bytes;
  if ((!decode && !encode) || !ReadWhole(argv[5], bytes)) return 1;
  if (decode) {
    const int units = ::MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), units);
    return WriteOut(text.data(), text.size() * sizeof(wchar_t)) ? 0 : 1;
  }
  const auto* text = reinterpret_cast<const wchar_t*>(bytes.data());
  const int units = static_cast<int>(bytes.size() / sizeof(wchar_t));
  const int size =
      ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, units, out.data(), size, nullptr, nullptr);
  return WriteOut(out.data(), out.size()) ? 0 : 1;
}
