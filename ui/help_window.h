#pragma once

#include <QDialog>
#include <QWidget>

#include "core/dialogs.h"
#include "ui/plain_text_edit.h"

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
  PlainTextEdit* text_;
  bool centred_ = false;
};

}  // namespace mivona
