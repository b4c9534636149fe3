#include "core/phrase_slot.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace mivona {
namespace {

constexpr std::size_t kMaxUnits = std::numeric_limits<std::uint32_t>::max();
// Removed text is given back once it is most of the buffer, and worth a copy.
constexpr std::size_t kCompactAbove = 4096;

}  // namespace

PhraseSlot::Span PhraseSlot::Store(std::u16string_view entry) {
  if (entry.size() > kMaxUnits - store_.size()) throw std::length_error("PhraseSlot: history too long");
  const Span span{static_cast<std::uint32_t>(store_.size()), static_cast<std::uint32_t>(entry.size())};
  // An entry of this list added again is read from the buffer it is added to.
  const std::less<const char16_t*> before;
  if (!entry.empty() && !before(entry.data(), store_.data()) &&
      before(entry.data(), store_.data() + store_.size()))
    store_.append(store_, static_cast<std::size_t>(entry.data() - store_.data()), entry.size());
  else
    store_.append(entry);
  return span;
}

void PhraseSlot::AddEntry(std::u16string_view entry, std::size_t position) {
  if (position > spans_.size()) throw std::out_of_range("AddEntry: position past the end");
  const Span span = Store(entry);
  listChanged_ = true;
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(position), span);
  if (selection_ && *selection_ >= position) ++*selection_;
}

void PhraseSlot::AddEntry(std::u16string_view entry) { AddEntry(entry, spans_.size()); }

void PhraseSlot::RemoveEntry(std::size_t position) {
  if (position >= spans_.size()) throw std::out_of_range("RemoveEntry: no such entry");
  removed_ += spans_[position].size;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(position));
  listChanged_ = true;
  if (selection_) {
    if (*selection_ == position)
      selection_.reset();
    else if (*selection_ > position)
      --*selection_;
  }
  if (removed_ > kCompactAbove && removed_ > store_.size() / 2) {
    std::u16string kept;
    kept.reserve(store_.size() - removed_);
    for (Span& span : spans_) {
      const std::size_t offset = kept.size();
      kept.append(store_, span.offset, span.size);
      span.offset = static_cast<std::uint32_t>(offset);
    }
    store_ = std::move(kept);
    removed_ = 0;
  }
}

std::u16string_view PhraseSlot::Entry(std::size_t index) const {
  const Span span = spans_.at(index);
  return std::u16string_view(store_).substr(span.offset, span.size);
}

std::optional<std::size_t> PhraseSlot::Find(std::u16string_view text) const {
  const std::u16string_view store(store_);
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    const Span span = spans_[i];
    if (span.size == text.size() && store.substr(span.offset, span.size) == text) return i;
  }
  return std::nullopt;
}

std::vector<std::u16string> PhraseSlot::Entries() const {
  std::vector<std::u16string> entries;
  entries.reserve(spans_.size());
  for (std::size_t i = 0; i < spans_.size(); ++i) entries.emplace_back(Entry(i));
  return entries;
}

void PhraseSlot::Select(std::size_t index) {
  if (index >= spans_.size()) throw std::out_of_range("Select: no such entry");
  selection_ = index;
  text_ = Entry(index);
}

void PhraseSlot::AppendEntries(const std::vector<std::u16string>& entries) {
  std::size_t units = 0;
  for (const auto& entry : entries) units += entry.size();
  Reserve(entries.size(), units);
  for (const auto& entry : entries) spans_.push_back(Store(entry));
  listChanged_ = true;
}

void PhraseSlot::AppendList(PhraseSlot&& source) {
  if (source.spans_.empty()) return;
  listChanged_ = true;
  if (spans_.empty()) {
    store_ = std::move(source.store_);
    spans_ = std::move(source.spans_);
    removed_ = source.removed_;
  } else {
    Reserve(source.spans_.size(), source.store_.size() - source.removed_);
    for (std::size_t i = 0; i < source.spans_.size(); ++i) spans_.push_back(Store(source.Entry(i)));
  }
  source.store_.clear();
  source.spans_.clear();
  source.removed_ = 0;
  source.selection_.reset();
}

void PhraseSlot::Reserve(std::size_t entries, std::size_t units) {
  // Never less than double, so that many small calls stay linear.
  if (entries > spans_.capacity() - spans_.size())
    spans_.reserve(std::max(spans_.size() + entries, 2 * spans_.capacity()));
  if (units > store_.capacity() - store_.size())
    store_.reserve(std::max(store_.size() + units, 2 * store_.capacity()));
}

}  // namespace mivona
