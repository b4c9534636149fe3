#include "core/phrase_slot.h"

#include <iterator>
#include <stdexcept>

namespace mivona {

void PhraseSlot::AddEntry(std::u16string entry, std::size_t position) {
  if (position > entries_.size()) throw std::out_of_range("AddEntry: position past the end");
  listChanged_ = true;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
  if (selection_ && *selection_ >= position) ++*selection_;
}

void PhraseSlot::AddEntry(std::u16string entry) { AddEntry(std::move(entry), entries_.size()); }

void PhraseSlot::RemoveEntry(std::size_t position) {
  if (position >= entries_.size()) throw std::out_of_range("RemoveEntry: no such entry");
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  listChanged_ = true;
  if (selection_) {
    if (*selection_ == position)
      selection_.reset();
    else if (*selection_ > position)
      --*selection_;
  }
}

void PhraseSlot::Select(std::size_t index) {
  if (index >= entries_.size()) throw std::out_of_range("Select: no such entry");
  selection_ = index;
  text_ = entries_[index];
}

void PhraseSlot::AppendEntries(std::vector<std::u16string> entries) {
  if (entries_.empty())
    entries_ = std::move(entries);
  else
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
  listChanged_ = true;
}

}  // namespace mivona
