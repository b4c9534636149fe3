#include <QApplication>

#include "ui/application.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);
  return mivona::RunProgram(app);
}
