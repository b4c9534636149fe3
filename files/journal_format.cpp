#include "files/journal_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mivona {
namespace {

constexpr std::string_view kHeader = "Mivona recovery journal 1\n";

enum RecordType : std::uint8_t {
  kMemoSet = 1,           // text: the whole memo
  kMemoEdit = 2,          // from, removed, text: a part of the memo replaced
  kMemoSaved = 3,         // the memo has nothing unsaved any more
  kPhrase = 4,            // slot, text: a phrase recorded
  kHistoriesWritten = 5,  // the phrases so far are in the history file
  kRemoval = 6,           // slot, position, text: an entry removed from a history
  kFolder = 7,            // path: the memo folder the journal is for
};

// Records larger than this are no record of ours: a damaged length.
constexpr std::uint32_t kLargestRecord = 1u << 30;
// A record up to this size is read whole at once. A larger one is first
// read only for its CRC, and held only once that shows it whole: a damaged
// length costs a read, never memory.
constexpr std::size_t kHeldUnchecked = 1 << 20;
// A record's length and CRC-32 before its type and body.
constexpr std::size_t kRecordHead = 8 + 1;

std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t Crc32(std::string_view bytes) { return Crc32Update(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu; }

bool CrcMatches(const ReadAt& readAt, std::uint64_t at, std::size_t length, std::uint32_t crc) {
  std::array<char, 64 * 1024> piece;
  std::uint32_t running = 0xFFFFFFFFu;
  for (std::size_t done = 0; done < length;) {
    const std::size_t n = std::min(piece.size(), length - done);
    if (!readAt(at + done, n, piece.data())) return false;
    running = Crc32Update(running, std::string_view(piece.data(), n));
    done += n;
  }
  return (running ^ 0xFFFFFFFFu) == crc;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

void PutText(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
}

std::u16string GetText(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return text;
}

// One record: its contents' length, their CRC-32, then the contents (the
// type and what it carries).
void PutRecord(std::string& out, RecordType type, const std::string& body = {}) {
  std::string contents(1, static_cast<char>(type));
  contents += body;
  PutU32(out, static_cast<std::uint32_t>(contents.size()));
  PutU32(out, Crc32(contents));
  out += contents;
}

void PutMemoSet(std::string& out, std::u16string_view memo) {
  std::string body;
  PutText(body, memo);
  PutRecord(out, kMemoSet, body);
}

void PutPhrase(std::string& out, const RecordedPhrase& phrase) {
  std::string body(1, static_cast<char>(phrase.slot));
  if (phrase.removedFrom) PutU32(body, static_cast<std::uint32_t>(*phrase.removedFrom));
  PutText(body, phrase.text);
  PutRecord(out, phrase.removedFrom ? kRemoval : kPhrase, body);
}

// Applies one record's contents to state; false when they make no sense,
// which ends the journal there as surely as a bad CRC.
bool Apply(JournalState& state, std::string_view contents) {
  const auto type = static_cast<unsigned char>(contents[0]);
  const std::string_view body = contents.substr(1);
  switch (type) {
    case kMemoSet:
      if (body.size() % 2) return false;
      state.memo = GetText(body);
      return true;
    case kMemoEdit: {
      if (body.size() < 8 || body.size() % 2 || !state.memo) return false;
      const std::size_t from = GetU32(body, 0);
      const std::size_t removed = GetU32(body, 4);
      if (from > state.memo->size() || removed > state.memo->size() - from) return false;
      state.memo->replace(from, removed, GetText(body.substr(8)));
      return true;
    }
    case kMemoSaved:
      if (!body.empty()) return false;
      state.memo.reset();
      return true;
    case kPhrase:
    case kRemoval: {
      // The slot, a removal's place in its list, the text: as PutPhrase writes them.
      const std::size_t textAt = type == kRemoval ? 5 : 1;
      if (body.size() < textAt || body.size() % 2 != 1) return false;
      const auto slot = static_cast<unsigned char>(body[0]);
      if (slot >= kSlotCount) return false;
      std::optional<std::size_t> removedFrom;
      if (type == kRemoval) removedFrom = GetU32(body, 1);
      state.phrases.push_back({static_cast<Slot>(slot), GetText(body.substr(textAt)), removedFrom});
      return true;
    }
    case kHistoriesWritten:
      if (!body.empty()) return false;
      state.phrases.clear();
      return true;
    case kFolder:
      if (body.empty()) return false;
      state.folder = body;
      return true;
    default:
      return false;
  }
}

}  // namespace

JournalState ParseJournal(std::uint64_t size, const ReadAt& readAt) {
  JournalState state;
  std::string contents(kHeader.size(), '\0');
  if (size < kHeader.size() || !readAt(0, contents.size(), contents.data()) || contents != kHeader)
    return state;
  for (std::uint64_t at = kHeader.size(); size - at >= 9;) {
    std::array<char, 8> head;
    if (!readAt(at, head.size(), head.data())) break;
    const std::uint32_t length = GetU32(std::string_view(head.data(), head.size()), 0);
    const std::uint32_t crc = GetU32(std::string_view(head.data(), head.size()), 4);
    if (length == 0 || length > kLargestRecord || length > size - at - 8) break;
    if (length > kHeldUnchecked && !CrcMatches(readAt, at + 8, length, crc)) break;
    contents.resize(length);
    if (!readAt(at + 8, length, contents.data()) || Crc32(contents) != crc || !Apply(state, contents)) break;
    at += 8 + length;
  }
  return state;
}

JournalState ParseJournal(std::string_view bytes) {
  return ParseJournal(bytes.size(), [bytes](std::uint64_t at, std::size_t n, char* into) {
    if (at > bytes.size() || n > bytes.size() - at) return false;
    std::memcpy(into, bytes.data() + at, n);
    return true;
  });
}

std::string FormatJournal(const JournalState& state) {
  std::string out(kHeader);
  if (!state.folder.empty()) PutRecord(out, kFolder, state.folder);
  if (state.memo) PutMemoSet(out, *state.memo);
  for (const RecordedPhrase& phrase : state.phrases) PutPhrase(out, phrase);
  return out;
}

std::size_t FormattedJournalSize(const std::string& folder, const std::optional<std::u16string>& memo,
                                 std::size_t phraseBytes) {
  return kHeader.size() + (folder.empty() ? 0 : kRecordHead + folder.size()) +
         (memo ? kRecordHead + 2 * memo->size() : 0) + phraseBytes;
}

void JournalRecords::MemoSet(std::u16string_view memo) { PutMemoSet(bytes_, memo); }

void JournalRecords::MemoEdited(std::size_t from, std::size_t removed, std::u16string_view inserted) {
  std::string body;
  PutU32(body, static_cast<std::uint32_t>(from));
  PutU32(body, static_cast<std::uint32_t>(removed));
  PutText(body, inserted);
  PutRecord(bytes_, kMemoEdit, body);
}

void JournalRecords::MemoSaved() { PutRecord(bytes_, kMemoSaved); }

void JournalRecords::Phrase(const RecordedPhrase& phrase) { PutPhrase(bytes_, phrase); }

void JournalRecords::PhrasesWritten() { PutRecord(bytes_, kHistoriesWritten); }

}  // namespace mivona
