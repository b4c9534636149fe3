#include "files/help_text.h"

#include <exception>

#include "files/file_io.h"
#include "files/memo_format.h"

namespace mivona {

std::u16string LoadHelpText(Dialogs& dialogs, const std::string& path) {
  try {
    const ReadResult read = ReadRegularFile(path);
    if (read.status == ReadStatus::kOk) return MemoFromFileBytes(read.bytes);
  } catch (const std::exception&) {
  }
  ReportFailure(dialogs, u"ファイルが読み込めませんでした。", kIconExclamation, u"読み込みエラー");
  return {};
}

}  // namespace mivona
