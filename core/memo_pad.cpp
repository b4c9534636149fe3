#include "core/memo_pad.h"

namespace mivona {

void MemoText::Set(std::u16string text) {
  text_ = std::move(text);
  ++replacements_;
  unsaved_ = true;
}

void MemoText::Append(std::u16string_view text) {
  text_.append(text);
  unsaved_ = true;
}

MemoText::Change MemoText::ChangeSince(const Mark& mark) const {
  if (mark.replacements != replacements_ || text_.size() < mark.size) return {Change::kReplaced, 0};
  if (text_.size() > mark.size) return {Change::kAppended, mark.size};
  return {};
}

void MemoPad::SetFilePathText(std::u16string text) {
  filePathText_ = std::move(text);
  memoPath = filePathText_;
}

}  // namespace mivona
