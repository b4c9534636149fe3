#include <iconv.h>

#include <bit>
#include <stdexcept>

#include "files/cp932_system.h"

namespace mivona {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // Converts the whole input; returns the output size, or -1 for an error.
  int Convert(const void* input, std::size_t size, void* output, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = static_cast<char*>(const_cast<void*>(input));
    char* out = static_cast<char*>(output);
    const std::size_t result = iconv(cd_, &in, &size, &out, &room);
    if (result == static_cast<std::size_t>(-1) || size != 0) return -1;
    return static_cast<int>(out - static_cast<char*>(output));
  }

 private:
  iconv_t cd_;
};

}  // namespace

struct SystemCp932::State {
  Iconv decode{kUtf16, "CP932"};
  Iconv encode{"CP932", kUtf16};
};

SystemCp932::SystemCp932() : state_(std::make_unique<State>()) {}
SystemCp932::~SystemCp932() = default;

std::optional<char16_t> SystemCp932::Decode(std::string_view bytes) {
  char16_t out[4];
  if (state_->decode.Convert(bytes.data(), bytes.size(), out, sizeof out) != 2) return std::nullopt;
  return out[0];
}

std::string SystemCp932::Encode(char16_t c) {
  char bytes[4];
  const int n = state_->encode.Convert(&c, sizeof c, bytes, sizeof bytes);
  return n == 1 || n == 2 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace mivona
