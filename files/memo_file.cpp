#include "files/memo_file.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "core/text_lines.h"
#include "core/write_lock.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/file_stamp.h"
#include "files/lock_file.h"
#include "files/memo_path.h"
#include "files/native_names.h"

namespace mivona {
namespace {

// No memo is saved under a name with a control character: a path pasted
// with its line ends would otherwise name a file with them.
bool HasControlCharacter(const std::u16string& path) {
  return std::any_of(path.begin(), path.end(), [](char16_t c) { return c < 0x20; });
}

}  // namespace

std::u16string MemoFromFileBytes(const std::string& bytes) {
  std::u16string memo;
  memo.reserve(bytes.size() + 2);
  ForEachLine(std::string_view(bytes), [&](std::string_view line) {
    AppendDecodedCp932(line, memo);
    memo.append(kLineEnd);
    return true;
  });
  return memo;
}

std::string MemoToFileBytes(const std::u16string& memo) {
  std::string bytes = EncodeCp932(memo);
  bytes += "\r\n";
  return bytes;
}

bool OpenMemoFile(MemoPad& pad, Dialogs& dialogs) {
  if (!Confirm(dialogs, u"ファイルを読み込みますか？")) return false;
  try {
    ReadResult read = ReadRegularFile(PathToNative(pad.memoPath));
    if (read.status == ReadStatus::kOk) {
      pad.memo.Set(MemoFromFileBytes(read.bytes));
      pad.memo.MarkSaved();
      pad.memoFileStamps[pad.memoPath] = WithContentOf(read.stamp, read.bytes);
      return true;
    }
  } catch (const std::exception&) {
  }
  pad.lastAnswer = static_cast<float>(
      ReportFailure(dialogs, u"ファイルが読み込めませんでした。", kIconExclamation, u"読み込みエラー"));
  return false;
}

void SaveMemoFile(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, Desk& desk) {
  if (!Confirm(dialogs, u"ファイルを書き込みますか？")) return;
  bool saved = false;
  std::optional<LockHolder> staleHolder;
  try {
    const std::u16string lost = UnencodableCharacters(pad.memo.Text(), 10);
    if (!lost.empty() &&
        !Confirm(dialogs, u"保存できない文字（" + lost + u"）は「?」に置き換わります。書き込みますか？"))
      return;
    const std::string path = PathToNative(pad.memoPath);
    if (!HasControlCharacter(pad.memoPath)) {
      const std::string bytes = MemoToFileBytes(pad.memo.Text());
      const auto known = pad.memoFileStamps.find(pad.memoPath);
      for (;;) {
        // Asked before the lock is taken, so that no other desk's save
        // waits for the answer.
        const FileStamp asked = CurrentStampOf(path);
        if (known != pad.memoFileStamps.end() && asked.exists && !Unchanged(known->second, path) &&
            !Confirm(
                dialogs,
                u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？"))
          return;
        LockFile lock(path, desk);
        if (!lock.Acquire()) {
          staleHolder = lock.Holder();
          break;
        }
        // Someone else wrote it while the question was open: asked again.
        if (known != pad.memoFileStamps.end() && !Unchanged(asked, path)) continue;
        saved = SaveFile(path, bytes);
        // What was just written is the content: it need not be read back.
        if (saved) pad.memoFileStamps[pad.memoPath] = WithContentOf(StampOf(path), bytes);
        break;
      }
    }
  } catch (const std::exception&) {
  }
  if (!saved) {
    pad.lastAnswer = static_cast<float>(
        ReportFailure(dialogs, WithStaleLockLine(u"ファイルを書き込めませんでした。", staleHolder),
                      kIconCritical, u"書き込みエラー"));
    return;
  }
  pad.memo.MarkSaved();
  browser.RereadFolder();
}

void ActivateFileEntry(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser) {
  ComposeSelectedPath(pad, browser);
  if (SavingUnlocked(pad)) OpenMemoFile(pad, dialogs);
}

}  // namespace mivona
