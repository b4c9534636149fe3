#pragma once

#include <QMimeData>
#include <QPointer>

namespace mivona {

// What dragging a control carries: the control itself, so that the drop reads
// its text as it is then. Only a drag that this program started carries it:
// drops from other programs come with data of their own.
class ControlDrag : public QMimeData {
  Q_OBJECT
 public:
  explicit ControlDrag(QObject* control);
  QObject* control() const { return control_; }

 private:
  QPointer<QObject> control_;
};

}  // namespace mivona
