#include "core/memo_commands.h"

#include <exception>

namespace mivona {

void PrintMemo(MemoPad& pad, Dialogs& dialogs, Printer& printer) {
  if (!Confirm(dialogs, u"印刷をしますか？")) return;
  bool printed = false;
  try {
    printed = printer.PrintDocument(pad.memo.Text() + kLineEnd);
  } catch (const std::exception&) {
  }
  if (!printed)
    pad.lastAnswer = static_cast<float>(
        ReportFailure(dialogs, u"印刷ができませんでした。", kIconExclamation, u"印刷エラー"));
}

void ClearMemo(MemoPad& pad, Dialogs& dialogs) {
  if (!Confirm(dialogs, u"メモ内容を消去しますか？")) return;
  try {
    pad.memo.Set({});
  } catch (const std::exception&) {
    ReportFailure(dialogs, u"メモ内容を消去できませんでした。", kIconCritical, kPlainTitle);
  }
}

}  // namespace mivona
