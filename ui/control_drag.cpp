#include "ui/control_drag.h"

namespace mivona {

ControlDrag::ControlDrag(QObject* control) : control_(control) {
  setData(QStringLiteral("application/x-mivona-control"), control->objectName().toUtf8());
}

}  // namespace mivona
