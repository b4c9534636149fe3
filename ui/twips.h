#pragma once

#include <QDialog>
#include <QFrame>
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

// A horizontal line Line1(n) from left to right at top, one pixel high.
inline QFrame* Line(QWidget* parent, const char* name, int left, int top, int right) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, (right - left) / kTwipsPerPixel, 1);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  return line;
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
