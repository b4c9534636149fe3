#include "ui/application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>
#include <memory>

#include "ui/combo_accessible.h"
#include "ui/design_font.h"
#include "ui/main_window.h"
#include "ui/qt_clock.h"
#include "ui/qt_dialogs.h"
#include "ui/splash_window.h"
#include "ui/system_printer.h"
#include "ui/termination_signals.h"
#include "ui/version.h"

namespace mivona {

void PrepareApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Mivona"));
  app.setApplicationVersion(QString::fromLatin1(kVersion));
  app.setWindowIcon(QIcon());
  // The windows were laid out in the design face at 9 pt: every window
  // takes it, so labels fit as drawn, and one Japanese face (2 MB once
  // loaded) serves the splash and the windows alike.
  app.setFont(DesignFont(9));
  InstallComboAccessible();
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(translator);
}

int RunProgram(QApplication& app) {
  MemoPad pad;
  QtDialogs dialogs;
  SystemClock clock;
  SystemPrinter printer;
  std::unique_ptr<MainWindow> window;
  // The main window is made and loaded while the splash shows, so that the
  // splash's time up has only to show it.
  bool endedEarly = false;
  auto prepareWindow = [&] {
    if (window || endedEarly) return;
    window = std::make_unique<MainWindow>(pad, dialogs, clock, printer);
    dialogs.SetParent(window.get());
    QObject::connect(window.get(), &MainWindow::programEnding, &app, [&app] { app.exit(0); });
    window->LoadMainWindow();
    // Polished and with its native window made, it need only be mapped.
    window->ensurePolished();
    window->winId();
  };

  // The session's end and the termination signals save the histories as a
  // close through the frame does; before the window is made there is
  // nothing to save, and no window is made any more.
  auto endSession = [&] {
    if (window) {
      window->DesktopSessionEnds();
    } else if (!endedEarly) {
      endedEarly = true;
      // Queued: showing the splash already handles events, before exec()
      // runs, and an exit() then would be lost.
      QMetaObject::invokeMethod(
          &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    }
  };
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &app, endSession);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { endSession(); });

  SplashWindow splash;
  QObject::connect(&splash, &SplashWindow::painted, &splash, prepareWindow, Qt::QueuedConnection);
  QObject::connect(&splash, &SplashWindow::timeUp, &splash, [&] {
    if (endedEarly) return;
    prepareWindow();
    window->show();
    splash.close();
  });
  splash.show();
  return app.exec();
}

}  // namespace mivona
