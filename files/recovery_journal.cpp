#include "files/recovery_journal.h"

#include <algorithm>
#include <cstdio>

#include "files/file_io.h"
#include "files/file_stamp.h"
#include "files/file_system.h"
#include "files/lock_file.h"

namespace mivona {
namespace {

// The journal is written anew once its bytes pass four times those of its
// state written anew, plus this.
constexpr std::size_t kCompactionFloor = 64 * 1024;

// A journal of our own: a file that the user alone wrote and can read, that
// no other name reaches.
bool IsOwnJournal(const FileInfo& file) { return file.regular && file.usersOwnPrivate && file.links == 1; }

bool SameFile(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.inode == b.inode; }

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

RecoveryJournal::RecoveryJournal(std::string path, std::string folder, FileHandle file, JournalState held)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      file_(std::move(file)),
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
    FileHandle file;
    if (named && named->exists) {
      if (!IsOwnJournal(*named)) return refuse(Refusal::kCannotKeep);
      if (taking == Taking::kNewOnly) return refuse(Refusal::kAlreadyThere);
      if (OpenOwnFile(path, false, file) == Outcome::kMissing) continue;
    } else if (named) {
      if (taking == Taking::kExistingOnly) return refuse(Refusal::kNoneThere);
      if (OpenOwnFile(path, true, file) == Outcome::kExists) continue;
      // The umask takes no part in a journal's mode.
      if (file.valid()) SetReaders(file, Readers::kUserAlone);
    }
    if (!file.valid()) return refuse(Refusal::kCannotKeep);
    // The name may have changed hands between the look and the open.
    const std::optional<FileInfo> held = InfoOf(file);
    if (!held || !IsOwnJournal(*held)) return refuse(Refusal::kCannotKeep);
    if (const LockOutcome locked = LockExclusively(file); locked != LockOutcome::kLocked)
      return refuse(locked == LockOutcome::kHeld ? Refusal::kHeldByAnotherCopy : Refusal::kCannotKeep);
    named = LookAt(path);
    if (!named || !named->exists || !SameFile(*named, *held)) continue;

    // What a failed read leaves out is as good as a torn tail.
    JournalState left = ParseJournal(held->size, [&file](std::uint64_t at, std::size_t n, char* into) {
      return ReadFullyAt(file, at, n, into);
    });
    RemoveLeftovers(path);
    return std::unique_ptr<RecoveryJournal>(
        new RecoveryJournal(path, folder, std::move(file), std::move(left)));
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
  std::optional<TemporaryFile> temp = MakeTemporaryFileBeside(path_);
  // Locked before it has the name, so that the lock passes with the name.
  const bool done = temp && SetReaders(temp->file, Readers::kUserAlone) &&
                    LockExclusively(temp->file) == LockOutcome::kLocked &&
                    WriteAll(temp->file, bytes.data(), bytes.size()) && FlushData(temp->file) &&
                    MoveOverOpenFile(*temp, path_, file_);
  if (!done) {
    if (temp) {
      temp->file.Close();
      RemoveFile(temp->path);
    }
    broken_ = true;
    return false;
  }
  SyncFolderOf(path_);
  file_ = std::move(temp->file);
  size_ = bytes.size();
  broken_ = false;
  return true;
}

bool RecoveryJournal::Append(const std::string& records) {
  if (!AppendAll(file_, records.data(), records.size())) {
    std::fprintf(stderr, "Mivona: the recovery journal %s could not be written\n", path_.c_str());
    broken_ = true;
    return false;
  }
  size_ += records.size();
  return true;
}

bool RecoveryJournal::WriteAnew(MemoPad& pad) {
  memoMark_ = pad.memo.Now();
  memo_.reset();
  if (pad.memo.Unsaved() && !pad.memo.Empty()) memo_ = pad.memo.Text();
  const std::vector<RecordedPhrase>& phrases = pad.unwrittenPhrases.List();
  phrasesHeld_ = phrases.size();
  phraseRewrites_ = pad.unwrittenPhrases.Rewrites();
  JournalRecords records;
  for (const RecordedPhrase& phrase : phrases) records.Phrase(phrase);
  phraseBytes_ = records.bytes().size();
  return Rewrite({memo_, phrases});
}

bool RecoveryJournal::Sync(MemoPad& pad) {
  if (!file_.valid()) return false;
  if (broken_) return WriteAnew(pad);
  const std::vector<RecordedPhrase>& phrases = pad.unwrittenPhrases.List();
  JournalRecords records;
  if (pad.unwrittenPhrases.Rewrites() != phraseRewrites_) {
    // Changed otherwise than by additions: written to the history file, so
    // that the journal holds none, or an undone removal taken out, which
    // writes the journal anew without it.
    if (!phrases.empty()) return WriteAnew(pad);
    records.PhrasesWritten();
    phraseRewrites_ = pad.unwrittenPhrases.Rewrites();
    phrasesHeld_ = 0;
    phraseBytes_ = 0;
  }
  for (; phrasesHeld_ < phrases.size(); ++phrasesHeld_) {
    const std::size_t before = records.bytes().size();
    records.Phrase(phrases[phrasesHeld_]);
    phraseBytes_ += records.bytes().size() - before;
  }

  const MemoText::Change change = pad.memo.ChangeSince(memoMark_);
  memoMark_ = pad.memo.Now();
  const std::u16string& text = pad.memo.Text();
  if (!pad.memo.Unsaved() || text.empty()) {
    if (memo_) records.MemoSaved();
    memo_.reset();
  } else if (!memo_) {
    records.MemoSet(text);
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
      records.MemoEdited(head, removed, inserted);
      memo_->replace(head, removed, inserted);
    }
  }
  if (records.empty()) return true;
  if (!Append(records.bytes())) return false;
  if (size_ > 4 * FormattedJournalSize(folder_, memo_, phraseBytes_) + kCompactionFloor)
    return Rewrite({memo_, phrases});
  // What was appended is on the disk itself before the next event.
  if (!FlushData(file_)) broken_ = true;
  return !broken_;
}

bool RecoveryJournal::Hold(const JournalState& state) { return Rewrite(state); }

void RecoveryJournal::Remove() {
  const std::optional<FileInfo> held = file_.valid() ? InfoOf(file_) : std::nullopt;
  const std::optional<FileInfo> named = LookAt(path_);
  // Removed while it is held, so that no copy starting meanwhile takes it
  // up between the release and the removal; a copy that opened it before
  // finds, once it has the lock, that the name is no longer that file's.
  if (held && named && named->exists && SameFile(*held, *named)) {
    RemoveFile(path_);
    SyncFolderOf(path_);
  }
  file_.Close();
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
