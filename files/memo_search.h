#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/dialogs.h"
#include "core/file_browser.h"
#include "core/memo_messages.h"
#include "core/memo_pad.h"
#include "core/search_text.h"
#include "files/file_system.h"
#include "files/memo_file.h"

namespace mivona {

// A memo file as the search holds it: its text as the memo field would hold
// it after opening the file, and its messages.
struct SearchedMemo {
  std::u16string folder;    // the folder that holds it
  std::u16string name;      // its name
  std::u16string relative;  // its path from the folder searched
  FileInfo stamp;           // as it was when it was read
  std::u16string text;
  std::vector<MemoMessage> messages;
  std::int64_t timeKey = 0;  // its modification time in local time, as DateKey orders dates
  std::u16string timeText;   // the same as the clock writes a date: "2026/12/13 9:05:07"
};

// The memos of a folder as one search saw them. It never changes once made:
// results keep it for as long as they are shown.
struct SearchedFolder {
  struct MessageRef {
    std::uint32_t memo;
    std::uint32_t message;
  };
  std::u16string folder;
  std::vector<std::shared_ptr<const SearchedMemo>> memos;  // by path
  std::vector<MessageRef> newestFirst;                     // every message, the newest first
  std::size_t unreadable = 0;                              // memo files that could not be read
  bool partial = false;  // the folder held more than a search reads (SearchLimits): the newest were read
};

// A message that a search found, as the window shows and opens it.
struct FoundMessage {
  const SearchedMemo* memo;
  const MemoMessage* message;

  std::u16string_view Text() const;
  // Its date line, or the file's time where it has none.
  std::u16string_view DateText() const;
  // The first line of its phrases ("田中からYamadaに"), or of its text.
  std::u16string_view FirstLine() const;
};

struct SearchResults {
  std::uint64_t request = 0;
  std::u16string typed;
  std::shared_ptr<const SearchedFolder> folder;
  std::vector<std::uint32_t> found;  // places in folder->newestFirst, in order
  // Made after the folder was read again for this search; before it, the
  // results come from the folder as it was last read, at once.
  bool upToDate = false;

  std::size_t Count() const { return found.size(); }
  std::size_t Unreadable() const { return folder ? folder->unreadable : 0; }
  bool Partial() const { return folder && folder->partial; }
  FoundMessage At(std::size_t row) const;
  // The memo of a row's message, kept for as long as it is held.
  std::shared_ptr<const SearchedMemo> MemoAt(std::size_t row) const;
};

// How much of a folder a search reads and holds at most. An office's ten
// years are some 2,500 memo files and 30 MB; a folder far beyond that, such
// as a drive's root, is searched in part: its newest files up to these.
struct SearchLimits {
  std::size_t files = 100000;
  std::uint64_t bytes = std::uint64_t{256} << 20;
};

// The memos of a folder tree as last read: each search reads again only the
// files whose stamp changed, and drops those that are gone.
class MemoIndex {
 public:
  explicit MemoIndex(SearchLimits limits = {}) : limits_(limits) {}
  // Brings the index up to the files under folder now. False when stop said
  // so first; what was read so far is kept for the next time.
  bool Refresh(const std::u16string& folder, const std::function<bool()>& stop);
  // The folder as last brought up to date.
  std::shared_ptr<const SearchedFolder> Folder() const { return folder_; }

 private:
  SearchLimits limits_;
  std::u16string root_;
  std::map<std::u16string, std::shared_ptr<const SearchedMemo>> memos_;  // by relative path
  std::shared_ptr<const SearchedFolder> folder_;
  bool changed_ = true;  // memos_ differs from folder_
};

// The messages of folder that query matches, newest first, looking only at
// within where given (places in folder.newestFirst, in order). Nothing when
// stop said so first.
std::optional<std::vector<std::uint32_t>> FindMessages(const SearchedFolder& folder, const SearchQuery& query,
                                                       const std::vector<std::uint32_t>* within,
                                                       const std::function<bool()>& stop);

// Searches off the caller's thread. Each search asked for stops the one
// before it wherever it stands; results come to onResults on the search's
// own thread, only for the last search asked for: first those over the
// folder as last read, at once, then, once the folder's changed files are
// read again, those that are up to date.
class MemoSearch {
 public:
  explicit MemoSearch(std::function<void(SearchResults)> onResults, SearchLimits limits = {});
  ~MemoSearch();
  MemoSearch(const MemoSearch&) = delete;
  MemoSearch& operator=(const MemoSearch&) = delete;

  // Asks for the messages under folder that typed matches; returns the
  // request's number, which its results carry. Never waits.
  std::uint64_t Search(std::u16string folder, std::u16string typed);

 private:
  struct Request {
    std::uint64_t number;
    std::u16string folder;
    std::u16string typed;
  };
  // Earlier results over the same folder as read, kept so that typing on
  // looks only at what the last keystrokes found.
  struct Earlier {
    SearchQuery query;
    std::vector<std::uint32_t> found;
  };

  void Work();
  void Answer(const Request& request);
  // The results of request over the folder as the index holds it; nothing
  // when a later search stopped it.
  std::optional<SearchResults> SearchIndex(const Request& request, const SearchQuery& query,
                                           const std::function<bool()>& stop);

  std::function<void(SearchResults)> onResults_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  std::atomic<std::uint64_t> latest_{0};
  std::atomic<bool> quitting_{false};
  // The search thread's own.
  MemoIndex index_;
  std::shared_ptr<const SearchedFolder> earlierFolder_;
  std::vector<Earlier> earlier_;
  std::thread thread_;  // last: it starts once the rest is there
};

// Opens the memo file of a found message as the file list opens one: the
// folder and file lists show its folder with the file chosen, the path field
// names it, and OpenMemoFile asks and reads it. When it was read, the number
// of the line where the message now starts in the memo.
std::optional<std::size_t> OpenFoundMessage(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser,
                                            MemoStamps& stamps, const SearchedMemo& memo,
                                            const MemoMessage& message);

}  // namespace mivona
