#include "ui/qt_dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "ui/qt_text.h"

namespace mivona {

int QtDialogs::MessageBox(const std::u16string& text, int style, const std::u16string& title) {
  QMessageBox box(parent_);
  box.setWindowTitle(ToQt(title));
  box.setText(ToQt(text));
  box.setWindowModality(Qt::ApplicationModal);
  switch (style & 0xF0) {
    case kIconCritical:
      box.setIcon(QMessageBox::Critical);
      break;
    case kIconQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case kIconExclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
  }

  struct Choice {
    const char16_t* caption;
    QMessageBox::ButtonRole role;
    int code;
  };
  std::vector<Choice> choices;
  switch (style & 0x0F) {
    case kStyleYesNo:
      choices = {{u"はい(&Y)", QMessageBox::YesRole, kYes}, {u"いいえ(&N)", QMessageBox::NoRole, kNo}};
      break;
    case kStyleRetryCancel:
      choices = {{u"再試行(&R)", QMessageBox::AcceptRole, kRetry},
                 {u"キャンセル", QMessageBox::RejectRole, kCancel}};
      break;
    default:
      choices = {{u"OK", QMessageBox::AcceptRole, kOk}};
  }
  std::vector<QPushButton*> buttons;
  for (const Choice& c : choices) {
    QPushButton* button = box.addButton(QString::fromUtf16(c.caption), c.role);
    button->setObjectName(QString::number(c.code));
    buttons.push_back(button);
  }
  const std::size_t defaultIndex = (style & kDefaultButton2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[defaultIndex]);
  box.setEscapeButton(buttons.back());

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return choices.back().code;
  return clicked->objectName().toInt();
}

}  // namespace mivona
