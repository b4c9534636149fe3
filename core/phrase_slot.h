#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mivona {

// One editable phrase field with its history list (entry 0 at the top).
// It also remembers whether the list changed since a view last asked, so a
// view of a list with many thousands of entries is refreshed only then.
//
// Histories grow for years, so the list keeps its entries' text back to
// back in one buffer, in the order they were added, with 8 bytes an entry
// to find each one: no string object and no allocation of its own per entry.
class PhraseSlot {
 public:
  const std::u16string& Text() const { return text_; }
  // Replaces the text; the list and the selection stay as they are.
  void SetText(std::u16string text) { text_ = std::move(text); }

  // Inserts at position (0 = top); the text does not change. A selection
  // at or below the position moves down with its entry.
  void AddEntry(std::u16string_view entry, std::size_t position);
  // Appends at the end.
  void AddEntry(std::u16string_view entry);
  // Removes the entry; the entries after it move up. The text does not change.
  void RemoveEntry(std::size_t position);
  std::size_t EntryCount() const { return spans_.size(); }
  // Valid until the list next changes.
  std::u16string_view Entry(std::size_t index) const;
  // The first entry equal to text, looked for from the top.
  std::optional<std::size_t> Find(std::u16string_view text) const;
  // A copy of the whole list.
  std::vector<std::u16string> Entries() const;

  // Selects an entry and puts its text into the field.
  void Select(std::size_t index);
  std::optional<std::size_t> Selection() const { return selection_; }

  // Appends many entries at once.
  void AppendEntries(const std::vector<std::u16string>& entries);
  // Appends the entries of source's list, taking its storage whole when this
  // list is empty; source's text and selection are not taken.
  void AppendList(PhraseSlot&& source);
  // Room for entries more entries holding units code units in all, so that
  // filling a long list does not move it again and again.
  void Reserve(std::size_t entries, std::size_t units);

  // Whether the list changed since the last call.
  bool TakeListChanged() { return std::exchange(listChanged_, false); }

 private:
  struct Span {
    std::uint32_t offset;  // into store_
    std::uint32_t size;
  };
  Span Store(std::u16string_view entry);

  std::u16string text_;
  std::u16string store_;     // the entries' text, in the order they were added
  std::vector<Span> spans_;  // the list, in its order
  std::size_t removed_ = 0;  // units of store_ that no entry uses any more
  std::optional<std::size_t> selection_;
  bool listChanged_ = false;
};

}  // namespace mivona
