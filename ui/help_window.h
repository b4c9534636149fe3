#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QWidget>

#include "core/dialogs.h"

namespace mivona {

// The help window, form "Helper": shows "Readme.txt", modeless. The text is
// read when the window is made, not when it is only brought to the front.
class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  HelpWindow(Dialogs& dialogs, QWidget* owner);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* text_;
  bool centred_ = false;
};

}  // namespace mivona
