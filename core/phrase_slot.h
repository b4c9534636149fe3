#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mivona {

// One editable phrase field with its history list (entry 0 at the top).
// List edits are also kept in a log, so a view can replay them instead of
// reloading a list that may hold many thousands of entries.
class PhraseSlot {
 public:
  struct ListEdit {
    enum Kind { kInsert, kRemove, kReload } kind;
    std::size_t position;  // unused for kReload
    std::u16string text;   // the inserted text; empty otherwise
  };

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

  // Hands over the list edits made since the last call.
  std::vector<ListEdit> TakeListEdits();
  // Appends many entries at once; logged as one kReload, since a view is
  // quicker to rebuild from Entries() than to replay them one by one.
  void AppendEntries(std::vector<std::u16string> entries);

 private:
  std::u16string text_;
  std::vector<std::u16string> entries_;
  std::optional<std::size_t> selection_;
  std::vector<ListEdit> edits_;
};

}  // namespace mivona
