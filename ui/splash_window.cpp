#include "ui/splash_window.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

#include "ui/centre.h"
#include "ui/design_font.h"
#include "ui/label_fit.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/version.h"

namespace mivona {
namespace {

QLabel* Coloured(QLabel* label, QColor colour, const QFont& font) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setFont(font);
  return label;
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mivonaTitle"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(6255 / kTwipsPerPixel, 2745 / kTwipsPerPixel);

  frame_ = Place(new QFrame(this), "fmTitle", 120, 0, 6015, 2655);
  frame_->setFrameShape(QFrame::Box);
  frame_->setFrameShadow(QFrame::Sunken);
  // Positions inside the frame are given relative to the window, as drawn.
  auto place = [this](QLabel* label, const char* name, int left, int top, int width, int height) {
    Place(label, name, left, top, width, height);
    label->move(label->pos() - frame_->pos());
    return label;
  };
  place(new QLabel(QStringLiteral("Mivona"), frame_), "lblTitle", 1320, 600, 3615, 975);
  place(new QLabel(QStringLiteral("ver") + QString::fromLatin1(kShortVersion), frame_), "lblVersion", 3480,
        1440, 1575, 495);
  place(new QLabel(frame_), "Image1", 840, 840, 480, 480)->setPixmap(ProgramIcon().pixmap(32, 32));
  place(new QLabel(QStringLiteral("Mivona 開発チーム"), frame_), "lblProgram", 240, 2280, 1935, 255);
  place(new QLabel(QStringLiteral("https://mivona.example.org/"), frame_), "Label2", 3600, 2280, 2295, 255);

  Centre(this);
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("tmTime"));
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kShowMilliseconds);
  connect(timer_, &QTimer::timeout, this, &SplashWindow::timeUp);
}

void SplashWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (timer_->isActive() || painted_) return;
  // The time runs from the moment the splash opens; the fonts are looked up
  // then too, as for any window that is drawn.
  timer_->start();
  auto label = [this](const char* name) { return frame_->findChild<QLabel*>(QString::fromLatin1(name)); };
  Coloured(label("lblTitle"), QColor(0, 0, 255), DesignFont(48, true));
  Coloured(label("lblVersion"), QColor(128, 128, 255), DesignFont(26.25));
  for (const char* name : {"lblProgram", "Label2"}) label(name)->setFont(DesignFont(9, true));
  FitLabels(frame_);
}

void SplashWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!painted_) {
    painted_ = true;
    Q_EMIT painted();
  }
}

}  // namespace mivona
