#pragma once

#include <QDialog>
#include <QLabel>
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

// A dialog with a fixed single border and a client area given in twips.
inline void FixDialog(QDialog* dialog, const char* name, const QString& caption, int width, int height) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(caption);
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  dialog->setFixedSize(width / kTwipsPerPixel, height / kTwipsPerPixel);
}

}  // namespace mivona
