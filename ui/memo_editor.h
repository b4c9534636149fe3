#pragma once

#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

namespace mivona {

// What dragging a control carries: the control itself, so that the drop reads
// its text as it is then. Only a drag that this program started carries it:
// drops from other programs come with data of their own.
class ControlDrag : public QMimeData {
  Q_OBJECT
 public:
  explicit ControlDrag(QObject* control);
  QObject* control() const { return control_; }

 private:
  QPointer<QObject> control_;
};

// The memo field: no wrapping, both scroll bars, Tab moves the focus, and
// typing or pasting stops at a limit (the program's own appends do not). It
// takes only a control dragged in this program, and its own selection cannot
// be dragged.
class MemoEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int kTypingLimit = 10000;

  explicit MemoEditor(QWidget* parent = nullptr);
  // Called with a dragged control when it is dropped here.
  void SetControlDropHandler(std::function<void(QObject*)> handler) { onControlDrop_ = std::move(handler); }
  // Length as the memo counts it: each line end is CR LF.
  int MemoLength() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // How many characters typing may still add, counting the selection it replaces.
  int Room() const;
  // How many characters of text (with editor line ends) typing may add.
  qsizetype CharactersThatFit(const QString& text) const;
  // Every kind of line break in text as the editor's "\n".
  static QString WithEditorLineEnds(const QString& text);

  std::function<void(QObject*)> onControlDrop_;
};

// The date field: pressing the mouse on it drags the whole field. Its text
// runs from edge to edge, with no frame and no inner margin.
class DragLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DragLineEdit(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace mivona
