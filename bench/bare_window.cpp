// The start-up baseline: a bare Qt Widgets program showing an empty window of
// the main window's size. With "--text" the window shows one line of Japanese
// text, which loads a Japanese font as any Japanese program must.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QLabel window(text ? QStringLiteral("電話応対メモ Mivona") : QString());
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(634, 450);
  window.show();
  return app.exec();
}
