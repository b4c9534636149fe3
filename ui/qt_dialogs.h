#pragma once

#include <QPointer>
#include <QWidget>

#include "core/dialogs.h"

namespace mivona {

// Message boxes as a Japanese Windows shows them: the style value decides the
// buttons, the icon and the default button; Escape answers No or Cancel.
class QtDialogs : public Dialogs {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  int ShowBox(const std::u16string& text, int style, const std::u16string& title) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace mivona
