#pragma once

#include <QDialog>
#include <QWidget>

namespace mivona {

// The version dialog, form "dlgVersion", shown modally.
class VersionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit VersionDialog(QWidget* owner);
};

}  // namespace mivona
