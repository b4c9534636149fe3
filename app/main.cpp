#include <QApplication>

#include "files/file_io.h"
#include "ui/application.h"

int main(int argc, char* argv[]) {
  mivona::FailWritesPastTheSizeLimit();
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);
  return mivona::RunProgram(app);
}
