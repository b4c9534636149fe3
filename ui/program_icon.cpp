#include "ui/program_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace mivona {
namespace {

void DrawIcon(QPainter& p, const QRectF& area) {
  p.save();
  p.translate(area.topLeft());
  const qreal u = std::min(area.width(), area.height()) / 32.0;  // drawn on a 32 × 32 grid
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
  p.restore();
}

// A folder on a 16 × 16 grid: yellow, with its tab; open, its front leans back.
void DrawFolder(QPainter& p, const QRectF& area, bool open) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(area.topLeft());
  p.scale(area.width() / 16.0, area.height() / 16.0);
  p.setPen(QPen(QColor(0x80, 0x66, 0x00), 1.0 / std::max<qreal>(1.0, area.width() / 16.0)));
  p.setBrush(QColor(0xE6, 0xC2, 0x4D));
  p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
  p.setBrush(QColor(0xFF, 0xE0, 0x80));
  if (open)
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
  else
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  p.restore();
}

// Draws an icon at the size asked for when it is asked for, instead of
// keeping a pixmap of every size in every window that shows it.
class DrawnIconEngine : public QIconEngine {
 public:
  using Draw = void (*)(QPainter&, const QRectF&);
  DrawnIconEngine(Draw draw, QList<QSize> sizes) : draw_(draw), sizes_(std::move(sizes)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    draw_(*painter, rect);
  }
  // The picture of a size, for a label or a window's frame: what the
  // drawing leaves is transparent (Qt's own would leave it undefined).
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }
  QIconEngine* clone() const override { return new DrawnIconEngine(draw_, sizes_); }
  QString key() const override { return QStringLiteral("mivona"); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return sizes_; }

 private:
  Draw draw_;
  QList<QSize> sizes_;
};

}  // namespace

QIcon ProgramIcon() {
  // The sizes a window manager is given for title bars, task bars and
  // switchers; the desktop's launchers take the installed icons instead.
  return QIcon(new DrawnIconEngine(DrawIcon, {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
}

QPixmap ProgramIconPixmap(int size) { return ProgramIcon().pixmap(QSize(size, size), 1.0); }

QIcon FolderIcon(bool open) {
  // Drawn here rather than looked up in the desktop's icon theme, which
  // reads the theme's whole index, a third of a megabyte, for two icons.
  DrawnIconEngine::Draw draw = [](QPainter& p, const QRectF& area) { DrawFolder(p, area, false); };
  if (open) draw = [](QPainter& p, const QRectF& area) { DrawFolder(p, area, true); };
  return QIcon(new DrawnIconEngine(draw, {{16, 16}}));
}

}  // namespace mivona
