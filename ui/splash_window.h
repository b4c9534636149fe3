#pragma once

#include <QFrame>
#include <QTimer>
#include <QWidget>

namespace mivona {

// The splash window, form "mivonaTitle": borderless, centred, no task-bar
// entry. Its timer fires once, after 1500 ms.
class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMilliseconds = 1500;
  explicit SplashWindow(QWidget* parent = nullptr);

 Q_SIGNALS:
  // The splash was first drawn on the screen.
  void painted();
  void timeUp();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QFrame* frame_;
  QTimer* timer_;
  bool painted_ = false;
};

}  // namespace mivona
