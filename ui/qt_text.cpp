#include "ui/qt_text.h"

#include "core/line_ends.h"

namespace mivona {

QString MemoToEditorText(std::u16string_view memo) {
  QString text = QString::fromUtf16(memo.data(), static_cast<qsizetype>(memo.size()));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

std::u16string EditorTextToMemo(const QString& text) {
  std::u16string memo;
  memo.reserve(static_cast<std::size_t>(text.size()) + 1024);
  for (QChar c : text) {
    // The document separates its lines with U+2029; any other line break
    // that reaches it ends a line of the memo just the same.
    if (IsLineBreak(c.unicode()))
      memo.append(u"\r\n");
    else
      memo.push_back(c.unicode());
  }
  return memo;
}

}  // namespace mivona
