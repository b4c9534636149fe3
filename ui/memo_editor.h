#pragma once

#include <QPlainTextEdit>
#include <functional>

namespace mivona {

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

}  // namespace mivona
