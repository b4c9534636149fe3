// Writes the main window's and the help window's controls as the program
// lays them out, one line each, into FILE:
//   WINDOW NAME LEFT TOP WIDTH HEIGHT
// in pixels from the top left of the window's client area (for the main
// window, below its menu bar); "client" names the client area itself. The
// desktop tests (tests/desktop/desktop_session.sh), the checks of the
// Windows program under Wine and the random-use driver (tests/tools/monkey*)
// click the controls by this table, taken from the program's own layout,
// and know no positions of their own. The windows are made, never shown.
//   layout_table FILE
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <string>

#include "ui/application.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/qt_clock.h"
#include "ui/system_printer.h"

namespace {

// No box is shown: the help window, made without its text beside it, would
// otherwise wait for an answer to the box that says so. The places are the
// same with the text or without.
class NoBoxes : public mivona::Dialogs {
 public:
  int ShowBox(const std::u16string&, int, const std::u16string&) override { return mivona::kNoAnswer; }
};

// The named controls of client, the area that window's client coordinates start from.
void Write(std::ofstream& out, const char* window, QWidget* client) {
  out << window << " client 0 0 " << client->width() << ' ' << client->height() << '\n';
  for (const QWidget* control : client->findChildren<QWidget*>()) {
    const std::string name = control->objectName().toStdString();
    // The toolkit's own parts of a control (its scroll bars, a combo box's
    // line edit) have no name of the program's.
    if (name.empty() || name.rfind("qt_", 0) == 0 || control->parentWidget() != client) continue;
    const QPoint at = control->mapTo(client, QPoint(0, 0));
    out << window << ' ' << name << ' ' << at.x() << ' ' << at.y() << ' ' << control->width() << ' '
        << control->height() << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);
  mivona::MemoPad pad;
  NoBoxes dialogs;
  mivona::SystemClock clock;
  mivona::SystemPrinter printer;
  mivona::MainWindow main(pad, dialogs, clock, printer);
  mivona::HelpWindow help(dialogs, &main);
  std::ofstream out(argv[1]);
  Write(out, "main", main.centralWidget());
  Write(out, "help", &help);
  return out.good() ? 0 : 1;
}
