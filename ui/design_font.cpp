#include "ui/design_font.h"

#include <QFontDatabase>

namespace mivona {

QFont DesignFont(qreal pointSize, bool bold) {
  const QString design = QStringLiteral("ＭＳ Ｐゴシック");
  QFont font(QFontDatabase::hasFamily(design) ? design : QStringLiteral("IPAPGothic"));
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

}  // namespace mivona
