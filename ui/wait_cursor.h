#pragma once

#include <QGuiApplication>

namespace mivona {

// The wait cursor over every window of the program while it lives.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal cursor while it lives, over a wait cursor that may be showing:
// a box asks for an answer, it is not part of the work.
class NormalCursor {
 public:
  NormalCursor() : shown_(QGuiApplication::overrideCursor() != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~NormalCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace mivona
