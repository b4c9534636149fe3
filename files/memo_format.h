#pragma once

#include <string>

namespace mivona {

// A memo file's bytes as memo text: every line, the last one too, ends in CR LF.
std::u16string MemoFromFileBytes(const std::string& bytes);
// The memo text as file bytes: the memo and one CR LF, in code page 932.
std::string MemoToFileBytes(const std::u16string& memo);

}  // namespace mivona
