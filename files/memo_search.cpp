/*
 * Searches the messages of the memo files under a folder on one worker thread. MemoIndex::Refresh
 * lists the files and keeps them within the limits. It reads again only those whose stamp changed
 * or is unsure, and rebuilds a SearchedFolder whose newestFirst orders every message by time.
 * MemoSearch keeps only the latest request; it answers first from the folder as last read, then
 * again, marked upToDate, after a refresh. Results are places in newestFirst, and an earlier
 * result is narrowed when the new words narrow its query.
 */
#include "files/memo_search.h"

#include <algorithm>

#include "files/file_io.h"
#include "files/file_stamp.h"
#include "files/memo_file.h"
#include "files/memo_format.h"
#include "files/memo_path.h"
#include "files/memo_tree.h"

namespace mivona {
namespace {

// A file server may keep times in whole seconds: a memo saved again within
// the second it was read in, at the same size, keeps its stamp. Such a memo
// is read again while its time is this close to the newest time in the
// folder, which is the server's own clock, never this machine's.
constexpr std::int64_t kUnsureSeconds = 2;

// Decimal digits of value, padded with zeros on the left to at least width: Number(7, 2) is "07"
// and Number(123, 1) is "123".
std::u16string Number(int value, std::size_t width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  while (digits.size() < width) digits.insert(digits.begin(), u'0');
  return digits;
}

std::shared_ptr<const SearchedMemo> ReadMemo(const MemoTreeFile& file, ReadStatus& status) {
  ReadResult read = ReadRegularFile(file.native);
  status = read.status;
  if (status != ReadStatus::kOk) return nullptr;
  auto memo = std::make_shared<SearchedMemo>();
  memo->folder = file.folder;
  memo->name = file.name;
  memo->relative = file.relative;
  memo->stamp = file.stamp;
  memo->text = MemoFromFileBytes(read.bytes);
  memo->text.shrink_to_fit();
  memo->messages = SplitIntoMessages(memo->text);
  memo->messages.shrink_to_fit();
  const LocalTime t = LocalTimeOf(file.stamp);
  // Each field below the year takes two decimal digits, so keys order as times do: month 3, day 4,
  // 5:06:07 ends the key in 0304050607.
  memo->timeKey =
      ((((t.year * 100LL + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) * 100 + t.second;
  memo->timeText = Number(t.year, 4) + u'/' + Number(t.month, 2) + u'/' + Number(t.day, 2) + u' ' +
                   Number(t.hour, 1) + u':' + Number(t.minute, 2) + u':' + Number(t.second, 2);
  return memo;
}

std::shared_ptr<const SearchedFolder> MakeFolder(
    const std::u16string& root, const std::map<std::u16string, std::shared_ptr<const SearchedMemo>>& memos,
    std::size_t unreadable, bool partial) {
  auto folder = std::make_shared<SearchedFolder>();
  folder->folder = root;
  folder->unreadable = unreadable;
  folder->partial = partial;
  std::vector<std::int64_t> keys;
  for (const auto& [path, memo] : memos) {
    const auto index = static_cast<std::uint32_t>(folder->memos.size());
    folder->memos.push_back(memo);
    for (std::uint32_t m = 0; m < memo->messages.size(); ++m) {
      const MemoMessage& message = memo->messages[m];
      // A message is keyed by the date written in it when DateKey reads one, else by the time its
      // memo was saved.
      const std::optional<std::int64_t> date =
          DateKey(std::u16string_view(memo->text).substr(message.dateBegin, message.dateLength));
      folder->newestFirst.push_back({index, m});
      keys.push_back(date ? *date : memo->timeKey);
    }
  }
  // The newest first; among messages of one time, the later in its memo
  // first, and the memo saved last first.
  std::vector<std::uint32_t> order(keys.size());
  // Indices are sorted rather than the refs themselves, because keys lies parallel to refs and
  // each key must stay paired with its ref while comparing.
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto& refs = folder->newestFirst;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (keys[a] != keys[b]) return keys[a] > keys[b];
    const SearchedMemo& ma = *folder->memos[refs[a].memo];
    const SearchedMemo& mb = *folder->memos[refs[b].memo];
    if (refs[a].memo != refs[b].memo) {
      if (ModifiedSeconds(ma.stamp) != ModifiedSeconds(mb.stamp))
        return ModifiedSeconds(ma.stamp) > ModifiedSeconds(mb.stamp);
      // Memo indexes follow the map's order of relative paths, so this last tie is broken by path.
      return refs[a].memo < refs[b].memo;
    }
    return refs[a].message > refs[b].message;
  });
  std::vector<SearchedFolder::MessageRef> sorted;
  sorted.reserve(order.size());
  for (const std::uint32_t i : order) sorted.push_back(refs[i]);
  folder->newestFirst = std::move(sorted);
  return folder;
}

// Where files hold more than limit bytes in all, the newest of them that
// fit within it, in the order they came; else files as they are.
std::vector<MemoTreeFile> NewestWithin(std::vector<MemoTreeFile> files, std::uint64_t limit, bool& cut) {
  std::uint64_t total = 0;
  for (const MemoTreeFile& file : files) total += file.stamp.size;
  if (total <= limit) return files;
  // cut is only ever set here, never cleared, so a flag the caller already set while listing
  // survives.
  cut = true;
  std::vector<std::size_t> newestFirst(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) newestFirst[i] = i;
  std::stable_sort(newestFirst.begin(), newestFirst.end(), [&](std::size_t a, std::size_t b) {
    return files[a].stamp.modifiedNs > files[b].stamp.modifiedNs;
  });
  std::vector<bool> kept(files.size(), false);
  std::uint64_t taken = 0;
  for (const std::size_t i : newestFirst) {
    // Taking stops at the first file that does not fit, even when an older, smaller one would: a
    // limit of 100 and sizes 60, 50, 10, newest first, keep only the 60.
    if (taken + files[i].stamp.size > limit) break;
    taken += files[i].stamp.size;
    kept[i] = true;
  }
  std::vector<MemoTreeFile> within;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (kept[i]) within.push_back(std::move(files[i]));
  return within;
}

}  // namespace

std::u16string_view FoundMessage::Text() const {
  // The view, like the pointers it comes from, lasts only while the SearchedMemo lives, which
  // SearchResults keeps alive through its folder.
  return std::u16string_view(memo->text).substr(message->begin, message->end - message->begin);
}

std::u16string_view FoundMessage::DateText() const {
  if (message->dateLength == 0) return memo->timeText;
  return std::u16string_view(memo->text).substr(message->dateBegin, message->dateLength);
}

std::u16string_view FoundMessage::FirstLine() const {
  return std::u16string_view(memo->text).substr(message->firstBegin, message->firstLength);
}

FoundMessage SearchResults::At(std::size_t row) const {
  // found holds places in newestFirst, so a row leads to found, then to newestFirst, then to the
  // memo and the message.
  const SearchedFolder::MessageRef ref = folder->newestFirst[found[row]];
  const SearchedMemo* memo = folder->memos[ref.memo].get();
  return {memo, &memo->messages[ref.message]};
}

std::shared_ptr<const SearchedMemo> SearchResults::MemoAt(std::size_t row) const {
  return folder->memos[folder->newestFirst[found[row]].memo];
}

bool MemoIndex::Refresh(const std::u16string& folder, const std::function<bool()>& stop) {
  // Another folder starts from nothing, and changed_ makes sure its SearchedFolder is built even
  // when no file is found.
  if (folder != root_) {
    root_ = folder;
    memos_.clear();
    folder_.reset();
    changed_ = true;
  }
  bool complete = false;
  bool partial = false;
  std::vector<MemoTreeFile> files = MemoFilesUnder(folder, stop, complete, limits_.files, partial);
  // A listing cut short by stop leaves the index as it was.
  if (!complete) return false;
  files = NewestWithin(std::move(files), limits_.bytes, partial);

  std::int64_t newest = 0;
  for (const MemoTreeFile& file : files) newest = std::max(newest, ModifiedSeconds(file.stamp));
  std::size_t unreadable = 0;
  std::map<std::u16string, std::shared_ptr<const SearchedMemo>> kept;
  for (const MemoTreeFile& file : files) {
    const auto known = memos_.find(file.relative);
    // With the newest stamp at 1000 s, a whole-second stamp at 998 is read again even when
    // unchanged, but one at 997 is not.
    const bool unsure =
        TimeInWholeSeconds(file.stamp) && ModifiedSeconds(file.stamp) >= newest - kUnsureSeconds;
    if (known != memos_.end() && SameState(known->second->stamp, file.stamp) && !unsure) {
      kept.insert(*known);
      continue;
    }
    if (stop()) {
      // What was read so far stays for the next time.
      for (auto& [path, memo] : kept) memos_[path] = memo;
      // changed_ is set so that the next complete refresh rebuilds the folder even if it reads
      // nothing new.
      changed_ = true;
      return false;
    }
    ReadStatus status = ReadStatus::kOk;
    std::shared_ptr<const SearchedMemo> memo = ReadMemo(file, status);
    if (!memo) {
      // Gone since the folder was listed: no memo, and nothing unread.
      if (status != ReadStatus::kMissing) ++unreadable;
      continue;
    }
    // A memo read again only because it was unsure keeps its old shared_ptr when text and stamp
    // match, so the folder is not rebuilt for it.
    if (known != memos_.end() && known->second->text == memo->text &&
        SameState(known->second->stamp, memo->stamp)) {
      kept.insert(*known);
      continue;
    }
    kept.emplace(file.relative, std::move(memo));
    changed_ = true;
  }
  if (kept.size() != memos_.size()) changed_ = true;
  memos_ = std::move(kept);
  // A rebuild gives folder_ a new pointer, which is how Answer sees that the folder changed; a
  // change in the unreadable count or in partial alone also forces one.
  if (changed_ || !folder_ || folder_->unreadable != unreadable || folder_->partial != partial) {
    folder_ = MakeFolder(root_, memos_, unreadable, partial);
    changed_ = false;
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> FindMessages(const SearchedFolder& folder, const SearchQuery& query,
                                                       const std::vector<std::uint32_t>* within,
                                                       const std::function<bool()>& stop) {
  std::vector<std::uint32_t> found;
  // An empty query yields an empty result, not nullopt, which means stopped.
  if (query.Empty()) return found;
  const auto matches = [&](const SearchedFolder::MessageRef& ref) {
    const SearchedMemo& memo = *folder.memos[ref.memo];
    const MemoMessage& message = memo.messages[ref.message];
    return query.MatchesAll(
        std::u16string_view(memo.text).substr(message.begin, message.end - message.begin));
  };
  // A few earlier results are looked at one by one; many, like the whole
  // folder, in the order they lie in memory, memo by memo, and what matched
  // is then taken in the order of time.
  if (within && within->size() * 4 < folder.newestFirst.size()) {
    // For example, 100 earlier results against 1000 messages are checked one by one in within's
    // order, with stop looked at every 1024 checks.
    for (std::size_t i = 0; i < within->size(); ++i) {
      if (i % 1024 == 0 && stop()) return std::nullopt;
      if (matches(folder.newestFirst[(*within)[i]])) found.push_back((*within)[i]);
    }
    return found;
  }
  // Prefix sums give each message a dense id: memos of 3 and 2 messages give firstOf {0, 3, 5}, so
  // message 1 of memo 1 has id 4.
  std::vector<std::uint32_t> firstOf(folder.memos.size() + 1, 0);
  for (std::size_t m = 0; m < folder.memos.size(); ++m)
    firstOf[m + 1] = firstOf[m] + static_cast<std::uint32_t>(folder.memos[m]->messages.size());
  const auto idOf = [&](std::uint32_t place) {
    const SearchedFolder::MessageRef ref = folder.newestFirst[place];
    return firstOf[ref.memo] + ref.message;
  };
  // With no earlier result every message is a candidate; otherwise only the ones the earlier
  // places name are candidates.
  std::vector<bool> candidate(firstOf.back(), within == nullptr);
  if (within)
    for (const std::uint32_t place : *within) candidate[idOf(place)] = true;
  std::vector<bool> matched(firstOf.back(), false);
  for (std::uint32_t m = 0; m < folder.memos.size(); ++m) {
    // stop is looked at every 64 memos; nullopt means the search was dropped, not that nothing
    // matched.
    if (m % 64 == 0 && stop()) return std::nullopt;
    for (std::uint32_t i = 0; i < folder.memos[m]->messages.size(); ++i)
      if (candidate[firstOf[m] + i] && matches({m, i})) matched[firstOf[m] + i] = true;
  }
  for (std::uint32_t place = 0; place < folder.newestFirst.size(); ++place)
    if (matched[idOf(place)]) found.push_back(place);
  return found;
}

MemoSearch::MemoSearch(std::function<void(SearchResults)> onResults, SearchLimits limits)
    : onResults_(std::move(onResults)), index_(limits), thread_([this] { Work(); }) {}

MemoSearch::~MemoSearch() {
  {
    const std::lock_guard lock(mutex_);
    // quitting_ is set under the mutex so that the wait in Work cannot miss it; join then waits
    // for a running Answer to reach it through stop.
    quitting_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::uint64_t MemoSearch::Search(std::u16string folder, std::u16string typed) {
  std::uint64_t number = 0;
  {
    const std::lock_guard lock(mutex_);
    // A newer request replaces one not yet taken, and the raised latest_ makes stop true for the
    // one being answered.
    number = ++latest_;
    pending_ = Request{number, std::move(folder), std::move(typed)};
  }
  wake_.notify_one();
  return number;
}

void MemoSearch::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quitting_ || pending_.has_value(); });
      if (quitting_) return;
      request = std::move(*pending_);
      pending_.reset();
    }
    Answer(request);
  }
}

void MemoSearch::Answer(const Request& request) {
  // stop turns true once a newer Search is made or the search is quitting.
  const auto stop = [this, number = request.number] { return quitting_ || latest_ != number; };
  const SearchQuery query(request.typed);
  // A keystroke is answered from the folder as last read, which may take a
  // file server long to read again.
  const std::shared_ptr<const SearchedFolder> before = index_.Folder();
  std::optional<SearchResults> results;
  if (before && before->folder == request.folder) {
    results = SearchIndex(request, query, stop);
    if (!results) return;
    onResults_(*results);
  }
  // A refresh that was stopped or could not list the folder leaves only the first answer, not
  // marked upToDate.
  if (!index_.Refresh(request.folder, stop)) return;
  // The search runs again only when there was no first answer or the refresh built a new folder.
  if (!results || index_.Folder() != before) results = SearchIndex(request, query, stop);
  if (!results || stop()) return;
  results->upToDate = true;
  onResults_(std::move(*results));
}

std::optional<SearchResults> MemoSearch::SearchIndex(const Request& request, const SearchQuery& query,
                                                     const std::function<bool()>& stop) {
  SearchResults results;
  results.request = request.number;
  results.typed = request.typed;
  results.folder = index_.Folder();
  // Earlier found lists are places in one folder's newestFirst, so they are dropped when the
  // folder pointer changes.
  if (results.folder != earlierFolder_) {
    earlierFolder_ = results.folder;
    earlier_.clear();
  }
  // The same words as a search a moment ago, or more of them: only what
  // that one found can match.
  const Earlier* narrowest = nullptr;
  for (const Earlier& e : earlier_) {
    if (e.query.Words() == query.Words() || query.Narrows(e.query))
      if (!narrowest || e.found.size() < narrowest->found.size()) narrowest = &e;
  }
  std::optional<std::vector<std::uint32_t>> found;
  if (narrowest && narrowest->query.Words() == query.Words())
    found = narrowest->found;
  else
    found = FindMessages(*results.folder, query, narrowest ? &narrowest->found : nullptr, stop);
  if (!found) return std::nullopt;
  if (!query.Empty()) {
    // A few recent searches are kept for Backspace and for typing on.
    constexpr std::size_t kKept = 8;
    // The oldest kept search goes first, and an empty query is never kept.
    if (earlier_.size() == kKept) earlier_.erase(earlier_.begin());
    earlier_.push_back({query, *found});
  }
  results.found = std::move(*found);
  return results;
}

std::optional<std::size_t> OpenFoundMessage(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser,
                                            MemoStamps& stamps, const SearchedMemo& memo,
                                            const MemoMessage& message) {
  // The memo's file is shown in the browser and named as the path, as the file list's Click does,
  // before OpenMemoFile asks to open it.
  browser.ShowFile(memo.folder, memo.name);
  pad.candidatePath = JoinFolderAndFile(memo.folder, memo.name);
  pad.SetFilePathText(pad.candidatePath);
  pad.memoPath = pad.FilePathText();
  // A declined or failed open returns nullopt and leaves the memo unchanged.
  if (!OpenMemoFile(pad, dialogs, stamps)) return std::nullopt;
  const std::u16string_view text =
      std::u16string_view(memo.text).substr(message.begin, message.end - message.begin);
  // The line is sought in the memo as just opened, from the searched message's text and its place
  // then, since the file may now differ from what was searched.
  return LineAt(pad.memo.Text(), PlaceOfMessage(pad.memo.Text(), text, message.begin));
}

}  // namespace mivona
