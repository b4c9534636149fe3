#pragma once

#include <QLineEdit>

namespace mivona {

// The date field: pressing the mouse on it drags the whole field. Its text
// runs from edge to edge, with no frame and no inner margin.
class DragLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DragLineEdit(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace mivona
