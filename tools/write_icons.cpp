// Writes the program icon as PNG files for the desktop's icon theme.
#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "ui/program_icon.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icons OUTPUT_FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString path = QString("%1/mivona-%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!mivona::ProgramIconPixmap(size).save(path)) return 1;
  }
  return 0;
}
