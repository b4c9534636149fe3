/*
 * Converts between a memo file's code page 932 bytes and memo text: reading ends every line with
 * kLineEnd, and writing adds one CR LF after the whole memo.
 */
#include "files/memo_format.h"

#include "core/memo_pad.h"
#include "core/text_lines.h"
#include "files/cp932.h"

namespace mivona {

std::u16string MemoFromFileBytes(const std::string& bytes) {
  std::u16string memo;
  memo.reserve(bytes.size() + 2);
  ForEachLine(std::string_view(bytes), [&](std::string_view line) {
    AppendDecodedCp932(line, memo);
    memo.append(kLineEnd);
    return true;
  });
  return memo;
}

std::string MemoToFileBytes(const std::u16string& memo) {
  std::string bytes = EncodeCp932(memo);
  bytes += "\r\n";
  return bytes;
}

}  // namespace mivona
