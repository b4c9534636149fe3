#include "splash_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <tuple>

#include "help_window.h"
#include "program_icon.h"
#include "twips.h"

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

  auto* frame = Place(new QFrame(this), "fmTitle", 120, 0, 6015, 2655);
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  // Positions inside the frame are given relative to the window, as drawn.
  auto inFrame = [frame](QWidget* w) {
    w->move(w->pos() - frame->pos());
    return w;
  };
  inFrame(Coloured(Place(new QLabel(QStringLiteral("Mivona"), frame), "lblTitle", 1320, 600, 3615, 975),
                   QColor(0, 0, 255), DesignFont(48, true)));
  inFrame(Coloured(Place(new QLabel(QStringLiteral("ver1.3"), frame), "lblVersion", 3480, 1440, 1575, 495),
                   QColor(128, 128, 255), DesignFont(26.25)));
  auto* image = inFrame(Place(new QLabel(frame), "Image1", 840, 840, 480, 480));
  static_cast<QLabel*>(image)->setPixmap(ProgramIcon().pixmap(32, 32));
  for (auto [text, name, left, width] : {std::tuple{u"Mivona 開発チーム", "lblProgram", 240, 1935},
                                         std::tuple{u"https://mivona.example.org/", "Label2", 3600, 2295}}) {
    auto* label = Place(new QLabel(QString::fromUtf16(text), frame), name, left, 2280, width, 255);
    label->setFont(DesignFont(9, true));
    inFrame(Unclipped(label));
    // Keep a grown label inside the frame.
    const int overflow = label->geometry().right() - (frame->width() - 4);
    if (overflow > 0) label->move(label->x() - overflow, label->y());
  }

  if (const QScreen* screen = QApplication::primaryScreen()) {
    QRect area = geometry();
    area.moveCenter(screen->availableGeometry().center());
    move(area.topLeft());
  }
  auto* timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("tmTime"));
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(kShowMilliseconds);
  connect(timer, &QTimer::timeout, this, &SplashWindow::timeUp);
  timer->start();
}

void SplashWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!painted_) {
    painted_ = true;
    Q_EMIT painted();
  }
}

}  // namespace mivona
