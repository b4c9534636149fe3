#include "core/memo_pad.h"

namespace mivona {

void MemoText::Replaced() {
  viewChange_ = journalChange_ = {Change::kReplaced, 0};
  unsaved_ = true;
}

void MemoText::Appending() {
  for (Change* change : {&viewChange_, &journalChange_})
    if (change->kind == Change::kNone) *change = {Change::kAppended, text_.size()};
  unsaved_ = true;
}

void MemoText::Set(std::u16string text) {
  text_ = std::move(text);
  Replaced();
}

void MemoText::Append(std::u16string_view text) {
  Appending();
  text_.append(text);
}

void MemoText::SetFromView(std::u16string text) {
  text_ = std::move(text);
  Replaced();
  viewChange_ = {};
}

void MemoPad::SetFilePathText(std::u16string text) {
  filePathText_ = std::move(text);
  memoPath = filePathText_;
}

}  // namespace mivona
