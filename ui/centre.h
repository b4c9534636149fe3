#pragma once

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace mivona {

// Centres a window on its owner, or on the screen when it has none.
inline void Centre(QWidget* window, const QWidget* owner = nullptr) {
  QRect area;
  if (owner)
    area = owner->frameGeometry();
  else if (const QScreen* screen = QApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

}  // namespace mivona
