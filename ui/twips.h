#pragma once

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QString>

namespace mivona {

// The windows' layouts are kept in twips, as they were drawn: 15 to a pixel
// at 96 dots per inch. Qt scales pixels with the screen's device pixel ratio.
inline constexpr int kTwipsPerPixel = 15;

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                      height / kTwipsPerPixel);
  return widget;
}

// The fonts here are not the ones the layout was drawn with: a label grows to
// its text rather than clip it.
inline QLabel* Unclipped(QLabel* label) {
  const QSize hint = label->sizeHint();
  label->resize(std::max(label->width(), hint.width()), std::max(label->height(), hint.height()));
  return label;
}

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
