// A stand-in for the program until it builds for Windows: a window with
// Japanese text in the memo's face, which shows that the Qt for Windows, its
// plug-ins and the Japanese fonts work together.
#include <windows.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("電話応対メモ　山田様よりお電話がありました。折り返しお願いします。"));
  label.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  label.setMargin(8);
  label.setWindowTitle(QStringLiteral("Mivona 電話応対メモ"));
  label.show();
  // Said once the window is up, so a script may look at the screen.
  QTimer::singleShot(0, &label, [&label] {
    const QFontInfo used(label.font());
    std::printf("shown acp=%u family=%s pt=%d\n", GetACP(), used.family().toUtf8().constData(),
                used.pointSize());
    std::fflush(stdout);
  });
  return app.exec();
}
