#pragma once

#include <QMimeData>
#include <QPlainTextEdit>

namespace mivona {

// A plain text field that survives a paste with nothing to paste.
//
// Qt 6.4's QWidgetTextControl::insertFromMimeData, which QPlainTextEdit's own
// paste ends in, compares source->formats().first() with "text/markdown"
// without asking whether there is a first format. On X11 a clipboard or
// selection without an owner, or with an owner that no longer answers, comes
// as mime data with no formats at all, so Ctrl+V, Shift+Insert or a middle
// click read past an empty list and the program dies.
class PlainTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace mivona
