#include "files/recovery_journal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/file_io.h"
#include "files/file_stamp.h"
#include "files/file_system.h"
#include "files/lock_file.h"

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
// The journal is written anew once its bytes pass four times those of its
// state written anew, plus this.
constexpr std::size_t kCompactionFloor = 64 * 1024;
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
    case kPhrase: {
      if (body.empty() || body.size() % 2 != 1) return false;
      const auto slot = static_cast<unsigned char>(body[0]);
      if (slot >= kSlotCount) return false;
      state.phrases.push_back({static_cast<Slot>(slot), GetText(body.substr(1))});
      return true;
    }
    case kHistoriesWritten:
      if (!body.empty()) return false;
      state.phrases.clear();
      return true;
    case kRemoval: {
      if (body.size() < 5 || body.size() % 2 != 1) return false;
      const auto slot = static_cast<unsigned char>(body[0]);
      if (slot >= kSlotCount) return false;
      state.phrases.push_back({static_cast<Slot>(slot), GetText(body.substr(5)), GetU32(body, 1)});
      return true;
    }
    case kFolder:
      if (body.empty()) return false;
      state.folder = body;
      return true;
    default:
      return false;
  }
}

// A journal of our own: a file that the user alone wrote and can read, that
// no other name reaches.
bool IsOwnJournal(const FileInfo& file) { return file.regular && file.usersOwnPrivate && file.links == 1; }

bool SameFile(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.inode == b.inode; }

// The bytes of a journal for folder written anew for the memo and phrase
// records of phraseBytes bytes.
std::size_t StateBytes(const std::string& folder, const std::optional<std::u16string>& memo,
                       std::size_t phraseBytes) {
  return kHeader.size() + (folder.empty() ? 0 : kRecordHead + folder.size()) +
         (memo ? kRecordHead + 2 * memo->size() : 0) + phraseBytes;
}

}  // namespace

std::optional<JournalPlace> PlaceJournals(const std::string& stateFolder, const std::string& memoFolder) {
  if (stateFolder.empty() || !MakeUsersOwnFolder(stateFolder)) return std::nullopt;
  std::string folder = FullFolderPath(memoFolder);
  if (folder.empty()) return std::nullopt;
  // Named by a hash of the whole path, which fits any folder's name; the
  // path the journal holds tells apart two folders of one hash.
  ContentHash hash;
  hash.Feed(folder);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.journal", static_cast<unsigned long long>(hash.value()));
  return JournalPlace{std::move(folder), stateFolder + "/" + name};
}

std::string JournalName(const std::string& first, int number) {
  return number == 1 ? first : first + "." + std::to_string(number);
}

std::vector<int> JournalsBeside(const std::string& first) {
  const std::string name = BaseNameOf(first);
  std::vector<int> numbers;
  for (const std::string& entry : NamesInFolder(FolderOf(first))) {
    const std::string_view there = entry;
    if (there == name) {
      numbers.push_back(1);
      continue;
    }
    // ".2" to ".99", as JournalName makes them: no sign, no leading zero.
    if (there.size() < name.size() + 2 || there.substr(0, name.size()) != name || there[name.size()] != '.')
      continue;
    const std::string_view digits = there.substr(name.size() + 1);
    if (digits.size() > 2 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const int number = std::stoi(std::string(digits));
    if (number >= 2 && number <= kMostJournals) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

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

RecoveryJournal::RecoveryJournal(std::string path, std::string folder, Fd fd, JournalState held)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      fd_(std::move(fd)),
      heldWhenOpened_(std::move(held)) {}

RecoveryJournal::~RecoveryJournal() = default;

std::unique_ptr<RecoveryJournal> RecoveryJournal::Open(const std::string& path, const std::string& folder,
                                                       Refusal* refusal, Taking taking) {
  const auto refuse = [refusal](Refusal why) {
    if (refusal) *refusal = why;
    return std::unique_ptr<RecoveryJournal>();
  };
  // A journal being written anew is renamed over the old one; the lock
  // taken must be on the file that has the name.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // What has the name is looked at before it is opened, so that a FIFO or
    // a device is never opened at all.
    std::optional<FileInfo> named = LookAt(path);
    Fd fd;
    if (named && named->exists) {
      if (!IsOwnJournal(*named)) return refuse(Refusal::kCannotKeep);
      if (taking == Taking::kNewOnly) return refuse(Refusal::kAlreadyThere);
      if (OpenForAppending(path, false, fd) == Outcome::kMissing) continue;
    } else if (named) {
      if (taking == Taking::kExistingOnly) return refuse(Refusal::kNoneThere);
      if (OpenForAppending(path, true, fd) == Outcome::kExists) continue;
      // The umask takes no part in a journal's mode.
      if (fd.valid()) MakePrivate(fd);
    }
    if (!fd.valid()) return refuse(Refusal::kCannotKeep);
    // The name may have changed hands between the look and the open.
    const std::optional<FileInfo> held = InfoOf(fd);
    if (!held || !IsOwnJournal(*held)) return refuse(Refusal::kCannotKeep);
    if (const LockOutcome locked = LockExclusively(fd); locked != LockOutcome::kLocked)
      return refuse(locked == LockOutcome::kHeld ? Refusal::kHeldByAnotherCopy : Refusal::kCannotKeep);
    named = LookAt(path);
    if (!named || !named->exists || !SameFile(*named, *held)) continue;

    // What a failed read leaves out is as good as a torn tail.
    JournalState left = ParseJournal(held->size, [&fd](std::uint64_t at, std::size_t n, char* into) {
      return ReadFullyAt(fd, at, n, into);
    });
    RemoveLeftovers(path);
    return std::unique_ptr<RecoveryJournal>(
        new RecoveryJournal(path, folder, std::move(fd), std::move(left)));
  }
  return refuse(Refusal::kCannotKeep);
}

std::unique_ptr<RecoveryJournal> RecoveryJournal::OpenNew(const JournalPlace& place) {
  for (int number = 1; number <= kMostJournals; ++number) {
    const std::string name = JournalName(place.first, number);
    Refusal refusal{};
    if (auto journal = Open(name, place.memoFolder, &refusal, Taking::kNewOnly)) return journal;
    // A name there, held or not ours, is passed over; a file that cannot
    // be made here cannot be made under the next name either.
    if (refusal == Refusal::kCannotKeep) {
      const std::optional<FileInfo> there = LookAt(name);
      if (!there || !there->exists) return nullptr;
    }
  }
  return nullptr;
}

bool RecoveryJournal::Rewrite(JournalState state) {
  state.folder = folder_;
  const std::string bytes = FormatJournal(state);
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path_, /*append=*/true);
  // Locked before it has the name, so that the lock passes with the name.
  bool done = temp && MakePrivate(temp->fd) && LockExclusively(temp->fd) == LockOutcome::kLocked &&
              WriteAll(temp->fd, bytes.data(), bytes.size()) && FlushData(temp->fd) &&
              ReplaceWithOpenFile(temp->fd, temp->path, path_, fd_);
  if (!done) {
    if (temp) {
      temp->fd.Close();
      RemoveFile(temp->path);
    }
    broken_ = true;
    return false;
  }
  SyncFolderOf(path_);
  fd_ = std::move(temp->fd);
  size_ = bytes.size();
  broken_ = false;
  return true;
}

bool RecoveryJournal::Append(const std::string& records) {
  if (!WriteAll(fd_, records.data(), records.size())) {
    std::fprintf(stderr, "Mivona: the recovery journal %s could not be written\n", path_.c_str());
    broken_ = true;
    return false;
  }
  size_ += records.size();
  return true;
}

bool RecoveryJournal::WriteAnew(MemoPad& pad) {
  pad.memo.TakeJournalChange();
  memo_.reset();
  if (pad.memo.Unsaved() && !pad.memo.Empty()) memo_ = pad.memo.Text();
  phrasesHeld_ = pad.unwrittenPhrases.size();
  historiesWritten_ = pad.historiesWritten;
  removalsUndone_ = pad.removalsUndone;
  const JournalState state{memo_, pad.unwrittenPhrases};
  phraseBytes_ = FormatJournal({std::nullopt, pad.unwrittenPhrases}).size() - kHeader.size();
  return Rewrite(state);
}

bool RecoveryJournal::Sync(MemoPad& pad) {
  if (!fd_.valid()) return false;
  // An undone removal is taken out of the changes it held: the journal is
  // written anew without it.
  if (broken_ || pad.removalsUndone != removalsUndone_) return WriteAnew(pad);
  std::string records;
  if (pad.historiesWritten != historiesWritten_) {
    PutRecord(records, kHistoriesWritten);
    historiesWritten_ = pad.historiesWritten;
    phrasesHeld_ = 0;
    phraseBytes_ = 0;
  }
  for (; phrasesHeld_ < pad.unwrittenPhrases.size(); ++phrasesHeld_) {
    const std::size_t before = records.size();
    PutPhrase(records, pad.unwrittenPhrases[phrasesHeld_]);
    phraseBytes_ += records.size() - before;
  }

  const MemoText::Change change = pad.memo.TakeJournalChange();
  const std::u16string& text = pad.memo.Text();
  if (!pad.memo.Unsaved() || text.empty()) {
    if (memo_) PutRecord(records, kMemoSaved);
    memo_.reset();
  } else if (!memo_) {
    PutMemoSet(records, text);
    memo_ = text;
  } else if (change.kind != MemoText::Change::kNone) {
    // The part that changed: all after the common beginning and before the
    // common end. An append is known without comparing.
    std::size_t head = 0;
    if (change.kind == MemoText::Change::kAppended && change.from == memo_->size()) {
      head = change.from;
    } else {
      const std::size_t shorter = std::min(text.size(), memo_->size());
      while (head < shorter && text[head] == (*memo_)[head]) ++head;
    }
    std::size_t tail = 0;
    while (tail < text.size() - head && tail < memo_->size() - head &&
           text[text.size() - 1 - tail] == (*memo_)[memo_->size() - 1 - tail])
      ++tail;
    const std::size_t removed = memo_->size() - head - tail;
    const std::u16string_view inserted = std::u16string_view(text).substr(head, text.size() - head - tail);
    if (removed > 0 || !inserted.empty()) {
      std::string body;
      PutU32(body, static_cast<std::uint32_t>(head));
      PutU32(body, static_cast<std::uint32_t>(removed));
      PutText(body, inserted);
      PutRecord(records, kMemoEdit, body);
      memo_->replace(head, removed, inserted);
    }
  }
  if (records.empty()) return true;
  if (!Append(records)) return false;
  if (size_ > 4 * StateBytes(folder_, memo_, phraseBytes_) + kCompactionFloor)
    return Rewrite({memo_, pad.unwrittenPhrases});
  // What was appended is on the disk itself before the next event.
  if (!FlushData(fd_)) broken_ = true;
  return !broken_;
}

bool RecoveryJournal::Hold(const JournalState& state) { return Rewrite(state); }

void RecoveryJournal::Remove() {
  const std::optional<FileInfo> held = fd_.valid() ? InfoOf(fd_) : std::nullopt;
  const std::optional<FileInfo> named = LookAt(path_);
  // Removed while it is held, so that no copy starting meanwhile takes it
  // up between the release and the removal; a copy that opened it before
  // finds, once it has the lock, that the name is no longer that file's.
  if (held && named && named->exists && SameFile(*held, *named)) {
    RemoveFile(path_);
    SyncFolderOf(path_);
  }
  fd_.Close();
}

void MoveEarlierJournals(const JournalPlace& place) {
  const std::string first = place.memoFolder + "/" + kEarlierJournalName;
  for (const int number : JournalsBeside(first)) {
    const std::string path = JournalName(first, number);
    // What is not the user's own is left before a lock file is made beside it.
    const std::optional<FileInfo> named = LookAt(path);
    if (!named || !named->exists || !IsOwnJournal(*named)) continue;
    LockFile lock(path);
    if (!lock.TryAcquire()) continue;
    const auto earlier = RecoveryJournal::Open(path, {}, nullptr, RecoveryJournal::Taking::kExistingOnly);
    if (!earlier) continue;
    const auto moved = RecoveryJournal::OpenNew(place);
    // Removed only once the state folder holds it: a failure on the way
    // leaves it where it was, for the next start.
    if (!moved) return;
    if (!moved->Hold(earlier->HeldWhenOpened())) {
      moved->Remove();
      return;
    }
    earlier->Remove();
  }
}

}  // namespace mivona
