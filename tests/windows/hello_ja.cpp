// A window with Japanese text in the memo's face that says what it runs
// with: the code page, the face found, the toolkit's Japanese texts. It
// shows that the Qt for Windows, its plug-ins beside the program and the
// prefix's Japanese fonts work together, as the program needs them to.
#include <windows.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPrinterInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The toolkit's Japanese texts, found the way the program finds them.
  QTranslator toolkitTexts;
  const bool translated = toolkitTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (translated) app.installTranslator(&toolkitTexts);
  QLabel label(QStringLiteral("電話応対メモ　山田様よりお電話がありました。折り返しお願いします。"));
  label.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  label.setMargin(8);
  label.setWindowTitle(QStringLiteral("Mivona 電話応対メモ"));
  label.show();
  // Said once the window is up, so a script may look at the screen.
  QTimer::singleShot(0, &label, [&label, translated] {
    const QFontInfo used(label.font());
    std::printf("shown acp=%u family=%s pt=%d locale=%s qtbase_ja=%d\n", GetACP(),
                used.family().toUtf8().constData(), used.pointSize(), QLocale().name().toUtf8().constData(),
                translated ? 1 : 0);
    // The program prints: Qt's Windows print support must load and answer.
    std::printf("printers=%lld\n", static_cast<long long>(QPrinterInfo::availablePrinterNames().size()));
    std::fflush(stdout);
  });
  return app.exec();
}
