#include "ui/one_line_validator.h"

#include <algorithm>

#include "core/line_ends.h"
#include "ui/qt_text.h"

namespace mivona {

QValidator::State OneLineValidator::validate(QString& input, int& position) const {
  if (std::none_of(input.cbegin(), input.cend(), [](QChar c) { return IsLineBreak(c.unicode()); }))
    return Acceptable;
  const QString before = input.left(position);
  const QString after = input.mid(position);
  QString fixed = ToQt(OneLinePhrase(FromQt(before)));
  // A run of line breaks at the cursor joins what is on either side of it.
  const bool breakAtCursor = !before.isEmpty() && IsLineBreak(before.back().unicode());
  const QString rest = ToQt(OneLinePhrase(FromQt(after)));
  if (breakAtCursor && !fixed.isEmpty() && !rest.isEmpty()) fixed += QLatin1Char(' ');
  input = ToQt(OneLinePhrase(FromQt(input)));
  position = static_cast<int>(std::min(fixed.size(), input.size()));
  return Acceptable;
}

}  // namespace mivona
