#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mivona {

// One editable phrase field with its history list (entry 0 at the top).
// It also remembers whether the list changed since a view last asked, so a
// view of a list with many thousands of entries is refreshed only then.
class PhraseSlot {
 public:
  const std::u16string& Text() const { return text_; }
  // Replaces the text; the list and the selection stay as they are.
  void SetText(std::u16string text) { text_ = std::move(text); }

  // Inserts at position (0 = top); the text does not change. A selection
  // at or below the position moves down with its entry.
  void AddEntry(std::u16string entry, std::size_t position);
  // Appends at the end.
  void AddEntry(std::u16string entry);
  // Removes the entry; the entries after it move up. The text does not change.
  void RemoveEntry(std::size_t position);
  std::size_t EntryCount() const { return entries_.size(); }
  const std::u16string& Entry(std::size_t index) const { return entries_[index]; }
  const std::vector<std::u16string>& Entries() const { return entries_; }

  // Selects an entry and puts its text into the field.
  void Select(std::size_t index);
  std::optional<std::size_t> Selection() const { return selection_; }

  // Appends many entries at once.
  void AppendEntries(std::vector<std::u16string> entries);

  // Whether the list changed since the last call.
  bool TakeListChanged() { return std::exchange(listChanged_, false); }

 private:
  std::u16string text_;
  std::vector<std::u16string> entries_;
  std::optional<std::size_t> selection_;
  bool listChanged_ = false;
};

}  // namespace mivona
