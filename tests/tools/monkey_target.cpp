// A stand-in for the program that dies on the first paste, for checking that
// the random-use driver reports such an end with its seed and actions.
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Mivona"));
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Print"));
  auto* client = new QWidget;
  client->setFixedSize(634, 428);
  window.setCentralWidget(client);
  QObject::connect(new QShortcut(QKeySequence::Paste, &window), &QShortcut::activated, [] { std::abort(); });
  window.show();
  return app.exec();
}
