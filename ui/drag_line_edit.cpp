#include "ui/drag_line_edit.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>

#include "ui/control_drag.h"

namespace mivona {
namespace {

// What Qt keeps inside the contents of a line edit, on either side of its text.
constexpr int kInnerMargin = 2;

}  // namespace

DragLineEdit::DragLineEdit(QWidget* parent) : QLineEdit(parent) {}

void DragLineEdit::FitFrameTo(const QString& widest) {
  setFrame(true);
  setTextMargins(0, 0, 0, 0);
  if (FitsInside(widest)) return;
  // The widest date, "2026/12/31 23:59:59", is 128.5 pixels wide in the
  // design font's substitute here, IPAPGothic 9 pt, and the field as drawn
  // is 129: a frame or the inner margins would scroll its first digit away.
  // The margins given take back the inner margin on the left, and on the
  // right also the pixel Qt keeps after the text for the cursor.
  setFrame(false);
  setTextMargins(-kInnerMargin, 0, -kInnerMargin - 1, 0);
}

bool DragLineEdit::FitsInside(const QString& text) const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // The field scrolls a text once the text, a pixel after it and the
  // cursor take more than the room inside the inner margins.
  const int room = contents.width() - 2 * kInnerMargin;
  const int used = qCeil(QFontMetricsF(font()).horizontalAdvance(text)) + 1 +
                   style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
  return used <= room;
}

void DragLineEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLineEdit::mousePressEvent(event);
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(new ControlDrag(this));
  drag->exec(Qt::CopyAction);
}

}  // namespace mivona
