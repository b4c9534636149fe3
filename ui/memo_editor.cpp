#include "ui/memo_editor.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include "core/line_ends.h"
#include "ui/qt_text.h"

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
  if (newLine && (event->modifiers() & Qt::ShiftModifier)) {
    // Shift+Enter would put a line separator (U+2028) inside the line; the
    // memo's lines all end with CR LF, so it ends the line as Enter does.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
    keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  const QString text = event->text();
  const bool types = newLine || (!text.isEmpty() && text.at(0).isPrint());
  if (types && !isReadOnly() && Room() < (newLine ? 2 : static_cast<int>(text.size()))) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = WithEditorLineEnds(event->commitString());
  const QString kept = commit.left(CharactersThatFit(commit));
  if (kept != event->commitString()) {
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

QString MemoEditor::WithEditorLineEnds(const QString& text) {
  return MemoToEditorText(WithCrLfLineEnds(FromQt(text)));
}

qsizetype MemoEditor::CharactersThatFit(const QString& text) const {
  int room = Room();
  qsizetype keep = 0;
  for (; keep < text.size(); ++keep) {
    const int cost = text[keep] == u'\n' ? 2 : 1;  // a line end is CR LF in the memo
    if (cost > room) break;
    room -= cost;
  }
  return keep;
}

void MemoEditor::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  const QString text = WithEditorLineEnds(source->text());
  insertPlainText(text.left(CharactersThatFit(text)));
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
