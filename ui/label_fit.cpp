#include "ui/label_fit.h"

#include <QLabel>
#include <QList>
#include <algorithm>

namespace mivona {
namespace {

constexpr int kSmallest = 5;  // points, or pixels for a font sized in pixels

// How deep one rectangle reaches into another: a seam along an edge is one.
int Depth(const QRect& a, const QRect& b) {
  const QRect both = a & b;
  return both.isEmpty() ? 0 : std::min(both.width(), both.height());
}

// How far a rectangle reaches past the edges of another.
int Beyond(const QRect& a, const QRect& inside) {
  return std::max({0, inside.left() - a.left(), a.right() - inside.right(), inside.top() - a.top(),
                   a.bottom() - inside.bottom()});
}

}  // namespace

void FitLabels(QWidget* form) {
  const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const QRect inside = form->contentsRect();
  for (QWidget* control : controls) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label || label->text().isEmpty()) continue;
    const QRect design = label->geometry();
    // Whether r reaches further into a neighbour or out of the form than the design.
    auto crowds = [&](const QRect& r) {
      if (Beyond(r, inside) > Beyond(design, inside)) return true;
      for (const QWidget* other : controls)
        if (other != label && !other->isHidden() &&
            Depth(r, other->geometry()) > Depth(design, other->geometry()))
          return true;
      return false;
    };
    for (;;) {
      const QSize size = design.size().expandedTo(label->sizeHint());
      // Down and right first; up where the control below is in the way; then
      // either moved left where the form's edge is.
      const QRect down(design.topLeft(), size);
      const QRect up(QPoint(design.left(), design.bottom() - size.height() + 1), size);
      const int left = std::min(0, inside.right() - down.right());
      bool placed = false;
      for (const QRect& r : {down, up, down.translated(left, 0), up.translated(left, 0)}) {
        if (crowds(r)) continue;
        label->setGeometry(r);
        placed = true;
        break;
      }
      QFont font = label->font();
      const bool points = font.pointSizeF() > 0;
      if (placed || (points ? font.pointSizeF() : font.pixelSize()) <= kSmallest) {
        if (!placed) label->setGeometry(down);
        break;
      }
      if (points)
        font.setPointSizeF(std::max<qreal>(kSmallest, font.pointSizeF() * 0.9));
      else
        font.setPixelSize(std::max(kSmallest, font.pixelSize() * 9 / 10));
      label->setFont(font);
    }
  }
}

}  // namespace mivona
