#include "ui/memo_editor.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace mivona {

MemoEditor::MemoEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

int MemoEditor::MemoLength() const {
  const QTextDocument* doc = document();
  // characterCount() holds one separator per line; CR LF is two.
  return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

int MemoEditor::Room() const {
  const QTextCursor cursor = textCursor();
  const QString selected = cursor.selectedText();
  const int selectedLength = static_cast<int>(selected.size() + selected.count(QChar::ParagraphSeparator));
  return std::max(0, kTypingLimit - MemoLength() + selectedLength);
}

void MemoEditor::keyPressEvent(QKeyEvent* event) {
  const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const QString text = event->text();
  const bool types = newLine || (!text.isEmpty() && text.at(0).isPrint());
  if (types && !isReadOnly() && Room() < (newLine ? 2 : static_cast<int>(text.size()))) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event) {
  const int room = Room();
  if (event->commitString().size() > room) {
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(event->commitString().left(room), event->replacementStart(),
                        event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void MemoEditor::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QString text = source->text();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  int room = Room();
  qsizetype keep = 0;
  for (; keep < text.size(); ++keep) {
    const int cost = text[keep] == u'\n' ? 2 : 1;
    if (cost > room) break;
    room -= cost;
  }
  insertPlainText(text.left(keep));
}

void MemoEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kControlDragType))
    event->acceptProposedAction();
  else
    QPlainTextEdit::dragEnterEvent(event);
}

void MemoEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(kControlDragType))
    event->acceptProposedAction();
  else
    QPlainTextEdit::dragMoveEvent(event);
}

void MemoEditor::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasFormat(kControlDragType)) {
    QPlainTextEdit::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  if (onControlDrop_) onControlDrop_(QString::fromUtf8(event->mimeData()->data(kControlDragType)));
}

void DragLineEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLineEdit::mousePressEvent(event);
    return;
  }
  auto* mime = new QMimeData;
  mime->setData(kControlDragType, objectName().toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
}

}  // namespace mivona
