/*
 * Opens and saves the memo pad's file. Opening reads the whole file, decodes it into the memo and
 * records its stamp in MemoStamps. Saving encodes the memo, compares the file on disk with that
 * recorded stamp, writes through SaveUnderLock and then records the written stamp. A failure or
 * throw ends in an error box, and its answer is kept in lastAnswer.
 */
#include "files/memo_file.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "core/write_lock.h"
#include "files/cp932.h"
#include "files/file_io.h"
#include "files/file_stamp.h"
#include "files/memo_format.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "files/shared_save.h"

namespace mivona {
namespace {

// No memo is saved under a name with a control character: a path pasted
// with its line ends would otherwise name a file with them.
bool HasControlCharacter(const std::u16string& path) {
  return std::any_of(path.begin(), path.end(), [](char16_t c) { return c < 0x20; });
}

}  // namespace

bool OpenMemoFile(MemoPad& pad, Dialogs& dialogs, MemoStamps& stamps) {
  if (!Confirm(dialogs, u"ファイルを読み込みますか？")) return false;
  // A throw while reading or decoding falls through to the error box, as any status other than kOk
  // does, and leaves the memo unchanged.
  try {
    ReadResult read = ReadRegularFile(PathToNative(pad.memoPath));
    if (read.status == ReadStatus::kOk) {
      pad.memo.Set(MemoFromFileBytes(read.bytes));
      pad.memo.MarkSaved();
      // The stamp is kept with the bytes read, so that a later save can tell through Unchanged
      // whether someone changed the file since.
      stamps[pad.memoPath] = WithContentOf(read.stamp, read.bytes);
      return true;
    }
  } catch (const std::exception&) {
  }
  pad.lastAnswer = static_cast<float>(
      ReportFailure(dialogs, u"ファイルが読み込めませんでした。", kIconExclamation, u"読み込みエラー"));
  return false;
}

void SaveMemoFile(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, MemoStamps& stamps, Desk& desk) {
  if (!Confirm(dialogs, u"ファイルを書き込みますか？")) return;
  SharedSave save;
  try {
    const std::u16string lost = UnencodableCharacters(pad.memo.Text(), 10);
    if (!lost.empty() &&
        !Confirm(dialogs, u"保存できない文字（" + lost + u"）は「?」に置き換わります。書き込みますか？"))
      return;
    const std::string path = PathToNative(pad.memoPath);
    // A path with a control character writes nothing, so save stays unsaved and the error box
    // follows.
    if (!HasControlCharacter(pad.memoPath)) {
      const std::string bytes = MemoToFileBytes(pad.memo.Text());
      const auto known = stamps.find(pad.memoPath);
      for (bool askAgain = true; askAgain;) {
        // Asked before the lock is taken, so that no other desk's save
        // waits for the answer.
        const FileInfo asked = CurrentStampOf(path);
        // A file this run has no stamp for, or one that is now gone, is written without this
        // question.
        if (known != stamps.end() && asked.exists && !Unchanged(known->second, path) &&
            !Confirm(
                dialogs,
                u"このファイルは開いた後で他の人またはプログラムによって変更されています。上書きしますか？"))
          return;
        // Someone else wrote it while the question was open: asked again.
        askAgain = false;
        save = SaveUnderLock(
            path, known != stamps.end() ? std::optional<FileInfo>(asked) : std::nullopt,
            [&](bool unchanged) -> std::optional<std::string> {
              // A change seen under the lock returns no bytes, and the loop then asks again with a
              // fresh stamp.
              askAgain = !unchanged;
              if (askAgain) return std::nullopt;
              return bytes;
            },
            desk);
      }
      if (save.saved) stamps[pad.memoPath] = save.written;
    }
  } catch (const std::exception&) {
  }
  if (!save.saved) {
    pad.lastAnswer = static_cast<float>(
        ReportFailure(dialogs, WithStaleLockLine(u"ファイルを書き込めませんでした。", save.staleHolder),
                      kIconCritical, u"書き込みエラー"));
    return;
  }
  pad.memo.MarkSaved();
  browser.RereadFolder();
}

void ActivateFileEntry(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser, MemoStamps& stamps) {
  ComposeSelectedPath(pad, browser);
  if (SavingUnlocked(pad)) OpenMemoFile(pad, dialogs, stamps);
}

}  // namespace mivona
