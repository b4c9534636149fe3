#pragma once

#include <QString>
#include <string>

namespace mivona {

inline QString ToQt(const std::u16string& text) { return QString::fromStdU16String(text); }
inline std::u16string FromQt(const QString& text) { return text.toStdU16String(); }

// The memo keeps CR LF line ends; the editor keeps lines.
QString MemoToEditorText(std::u16string_view memo);
std::u16string EditorTextToMemo(const QString& text);

}  // namespace mivona
