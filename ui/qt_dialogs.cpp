#include "ui/qt_dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "ui/qt_text.h"
#include "ui/wait_cursor.h"

namespace mivona {
namespace {

QString Caption(int code) {
  switch (code) {
    case kYes:
      return QStringLiteral("はい(&Y)");
    case kNo:
      return QStringLiteral("いいえ(&N)");
    case kRetry:
      return QStringLiteral("再試行(&R)");
    case kCancel:
      return QStringLiteral("キャンセル");
    default:
      return QStringLiteral("OK");
  }
}

QMessageBox::ButtonRole RoleOf(int code) {
  switch (code) {
    case kYes:
      return QMessageBox::YesRole;
    case kNo:
      return QMessageBox::NoRole;
    case kCancel:
      return QMessageBox::RejectRole;
    default:
      return QMessageBox::AcceptRole;
  }
}

}  // namespace

int QtDialogs::ShowBox(const std::u16string& text, int style, const std::u16string& title) {
  QMessageBox box(parent_);
  box.setWindowTitle(ToQt(title));
  // A message may name a file or folder: whatever it holds is shown as it is.
  box.setTextFormat(Qt::PlainText);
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

  std::vector<QPushButton*> buttons;
  const std::vector<int> codes = ButtonCodes(style);
  for (int code : codes) {
    QPushButton* button = box.addButton(Caption(code), RoleOf(code));
    button->setObjectName(QString::number(code));
    buttons.push_back(button);
  }
  const std::size_t defaultIndex = (style & kDefaultButton2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[defaultIndex]);
  box.setEscapeButton(buttons.back());

  {
    const NormalCursor normal;
    box.exec();
  }
  // Escape and the frame's close box press the escape button; only an end
  // of the event loop under the box leaves none pressed.
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return kNoAnswer;
  return clicked->objectName().toInt();
}

}  // namespace mivona
