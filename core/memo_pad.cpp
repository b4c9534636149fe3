#include "core/memo_pad.h"

namespace mivona {

void MemoText::Set(std::u16string text) {
  text_ = std::move(text);
  change_ = {Change::kReplaced, 0};
}

void MemoText::Append(std::u16string_view text) {
  if (change_.kind == Change::kNone) change_ = {Change::kAppended, text_.size()};
  text_.append(text);
}

void MemoText::SetFromView(std::u16string text) {
  text_ = std::move(text);
  change_ = {};
}

MemoText::Change MemoText::TakeChange() {
  Change taken = change_;
  change_ = {};
  return taken;
}

void MemoPad::SetFilePathText(std::u16string text) {
  filePathText_ = std::move(text);
  memoPath = filePathText_;
}

}  // namespace mivona
