#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QWidget>

#include "dialogs.h"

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

// The version dialog, form "dlgVersion", shown modally.
class VersionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit VersionDialog(QWidget* owner);
};

// Applies a design font named "ＭＳ Ｐゴシック", or the same-metrics IPA
// font where that is not installed.
QFont DesignFont(qreal pointSize, bool bold = false);

}  // namespace mivona
