#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace mivona {

inline QString ToQt(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string FromQt(const QString& text) { return text.toStdU16String(); }

// The memo keeps CR LF line ends; the editor keeps lines.
QString MemoToEditorText(std::u16string_view memo);
std::u16string EditorTextToMemo(const QString& text);

}  // namespace mivona
