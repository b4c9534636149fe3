#include "ui/program_icon.h"

#include <QPainter>

namespace mivona {

QPixmap ProgramIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const qreal u = size / 32.0;  // drawn on a 32 × 32 grid
  const QRectF sheet(4 * u, 2 * u, 24 * u, 28 * u);
  p.fillRect(sheet, Qt::white);
  p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 6 * u), QColor(0x99, 0xE6, 0x99));
  p.setPen(QPen(Qt::black, std::max<qreal>(1.0, u)));
  for (int line = 0; line < 5; ++line) {
    const qreal y = (11.5 + 4 * line) * u;
    p.drawLine(QPointF(7 * u, y), QPointF(25 * u, y));
  }
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), std::max<qreal>(1.0, u)));
  p.drawRect(sheet.adjusted(0.5 * u, 0.5 * u, -0.5 * u, -0.5 * u));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

}  // namespace mivona
