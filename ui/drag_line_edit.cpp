#include "ui/drag_line_edit.h"

#include <QDrag>
#include <QMouseEvent>

#include "ui/control_drag.h"

namespace mivona {

DragLineEdit::DragLineEdit(QWidget* parent) : QLineEdit(parent) {
  // The widest date, "2026/12/31 23:59:59", is 128.5 pixels wide in the
  // design font's face here, IPAPGothic 9 pt, and the field as drawn is 129:
  // a frame or Qt's inner margin of 2 pixels a side would scroll its first
  // digit away. The margins given take back that inner margin on the left,
  // and on the right also the pixel Qt keeps after the text for the cursor.
  setFrame(false);
  setTextMargins(-2, 0, -3, 0);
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
