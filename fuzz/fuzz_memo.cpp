// The memo file reader: any bytes read without a crash into lines ended by
// CR LF, and a memo saved and read again comes back with one more line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/memo_format.h"

using namespace mivona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string memo = MemoFromFileBytes(bytes);

  // Every CR is followed by LF and every LF follows a CR; the memo ends with
  // a line end unless it is empty.
  for (std::size_t i = 0; i < memo.size(); ++i) {
    if (memo[i] == u'\r' && (i + 1 == memo.size() || memo[i + 1] != u'\n')) std::abort();
    if (memo[i] == u'\n' && (i == 0 || memo[i - 1] != u'\r')) std::abort();
  }
  if (!memo.empty() && memo.substr(memo.size() - 2) != u"\r\n") std::abort();

  if (memo.find(u'\uFFFD') != std::u16string::npos) return 0;  // written as "?"
  if (MemoFromFileBytes(MemoToFileBytes(memo)) != memo + u"\r\n") std::abort();
  return 0;
}
