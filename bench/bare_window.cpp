// The start-up baseline: a bare Qt Widgets program showing an empty window of
// the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(634, 450);
  window.show();
  return app.exec();
}
