#pragma once

#include <QLineEdit>

namespace mivona {

// The date field: pressing the mouse on it drags the whole field.
class DragLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DragLineEdit(QWidget* parent = nullptr);

  // A text box with its frame where widest, the widest text it will show,
  // fits inside the frame in its face; where it does not, the field drops
  // the frame and its inner margins and the text runs from edge to edge.
  // Measured once, for the field's size and face as they are.
  void FitFrameTo(const QString& widest);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool FitsInside(const QString& text) const;
};

}  // namespace mivona
