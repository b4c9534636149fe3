#include "ui/plain_text_edit.h"

namespace mivona {

void PlainTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || source->formats().isEmpty()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace mivona
