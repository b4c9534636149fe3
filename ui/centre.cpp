#include "ui/centre.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace mivona {
namespace {

// Centres its window again at the window's first exposure, and while the
// window manager is still settling its frame (a busy machine may tell the
// frame's size a moment later), then goes.
class CentreWhenExposed : public QObject {
 public:
  CentreWhenExposed(QWidget* window, const QWidget* owner)
      : QObject(window), window_(window), owner_(owner), onOwner_(owner != nullptr) {
    window_->windowHandle()->installEventFilter(this);
    settle_.setInterval(50);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] {
      if (window_->frameGeometry().size() != centredFrame_) CentreNow();
      if (++ticks_ == 20) deleteLater();
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && window_->windowHandle()->isExposed()) {
      watched->removeEventFilter(this);
      CentreNow();
      settle_.start();
    }
    return false;
  }

 private:
  void CentreNow() {
    if (owner_ || !onOwner_) Centre(window_, owner_);
    centredFrame_ = window_->frameGeometry().size();
  }

  QWidget* window_;
  QPointer<const QWidget> owner_;
  bool onOwner_;
  QTimer settle_;
  QSize centredFrame_;
  int ticks_ = 0;
};

}  // namespace

void Centre(QWidget* window, const QWidget* owner) {
  QRect area;
  if (owner)
    area = owner->frameGeometry();
  else if (const QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

void CentreOnceFramed(QWidget* window, const QWidget* owner) {
  Centre(window, owner);
  window->winId();  // makes the native window, whose exposure is watched
  new CentreWhenExposed(window, owner);
}

}  // namespace mivona
