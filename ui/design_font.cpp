#include "ui/design_font.h"

namespace mivona {

QFont DesignFont(qreal pointSize, bool bold) {
  [[maybe_unused]] static const bool substituted = [] {
    QFont::insertSubstitution(QString::fromUtf16(kDesignFamily), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    return true;
  }();
  QFont font(QString::fromUtf16(kDesignFamily));
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

}  // namespace mivona
