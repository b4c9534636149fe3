#include "ui/memo_editor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include "core/line_ends.h"
#include "ui/control_drag.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

const ControlDrag* ControlDragOf(const QDropEvent* event) {
  return qobject_cast<const ControlDrag*>(event->mimeData());
}

}  // namespace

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

void MemoEditor::mousePressEvent(QMouseEvent* event) {
  // A press on the selection would start dragging it; here it starts a new
  // selection, as anywhere else.
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) &&
      textCursor().hasSelection()) {
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
  }
  QPlainTextEdit::mousePressEvent(event);
}

void MemoEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (ControlDragOf(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void MemoEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (ControlDragOf(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void MemoEditor::dropEvent(QDropEvent* event) {
  const ControlDrag* drag = ControlDragOf(event);
  if (!drag || !drag->control()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (onControlDrop_) onControlDrop_(drag->control());
}

}  // namespace mivona
