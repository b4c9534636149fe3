#include "application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "main_window.h"
#include "qt_clock.h"
#include "qt_dialogs.h"
#include "qt_printer.h"
#include "splash_window.h"

namespace mivona {

void PrepareApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Mivona"));
  app.setApplicationVersion(QStringLiteral("1.3.0.0"));
  app.setWindowIcon(QIcon());
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(translator);
}

int RunProgram(QApplication& app) {
  MemoPad pad;
  QtDialogs dialogs;
  SystemClock clock;
  QtPrinter printer;
  MainWindow window(pad, dialogs, clock, printer);
  dialogs.SetParent(&window);
  QObject::connect(&window, &MainWindow::programEnding, &app, [&app] { app.exit(0); });

  SplashWindow splash;
  QObject::connect(&splash, &SplashWindow::timeUp, &window, [&] {
    window.Load();
    window.show();
    splash.close();
  });
  splash.show();
  return app.exec();
}

}  // namespace mivona
