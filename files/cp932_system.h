#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mivona {

// The system's own converter of code page 932, the authority the program's
// tables are made from: iconv's CP932 on Linux, Windows' code page 932 on
// Windows. Asked one code at a time; no best fit, no substitute.
class SystemCp932 {
 public:
  SystemCp932();  // throws std::runtime_error where the system has no such converter
  ~SystemCp932();
  SystemCp932(const SystemCp932&) = delete;
  SystemCp932& operator=(const SystemCp932&) = delete;

  // The one UTF-16 unit that bytes (one or two) decode to as a whole;
  // nothing when they are no code, or more than one.
  std::optional<char16_t> Decode(std::string_view bytes);
  // The one- or two-byte code of c; empty when code page 932 has none.
  std::string Encode(char16_t c);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mivona
