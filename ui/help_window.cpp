#include "ui/help_window.h"

#include <QPushButton>

#include "files/help_text.h"
#include "ui/centre.h"
#include "ui/program_icon.h"
#include "ui/qt_text.h"
#include "ui/twips.h"

namespace mivona {

HelpWindow::HelpWindow(Dialogs& dialogs, QWidget* owner) : QDialog(owner) {
  FixDialog(this, "Helper", QStringLiteral("ﾍﾙﾌﾟ"), 6525, 4410);
  setWindowIcon(ProgramIcon());
  setModal(false);
  text_ = Place(new PlainTextEdit(this), "txtHelp", 240, 120, 6015, 3495);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setTabChangesFocus(true);
  auto* close = Place(new QPushButton(QStringLiteral("閉じる"), this), "cmdExit", 2640, 3840, 1215, 375);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  text_->setPlainText(MemoToEditorText(LoadHelpText(dialogs)));
  text_->setFocus();
}

void HelpWindow::showEvent(QShowEvent* event) {
  if (!centred_) {
    CentreOnceFramed(this, parentWidget());
    centred_ = true;
  }
  QDialog::showEvent(event);
}

}  // namespace mivona
