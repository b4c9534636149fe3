// The Linux launcher's box for a folder set for Mivona that cannot be
// reached: the program's own message box, in its face, with 再試行 and
// キャンセル. The folder's name comes on standard input as the setting has
// it, so that nothing in it can be taken for an option of the toolkit.
// Exits 0 for 再試行, 1 for キャンセル or a box closed otherwise.
#include <QApplication>
#include <QFile>
#include <iostream>
#include <iterator>
#include <string>

#include "app/unreachable_folder.h"
#include "core/dialogs.h"
#include "ui/application.h"
#include "ui/qt_dialogs.h"

int main(int argc, char* argv[]) {
  const std::string folder{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);
  mivona::QtDialogs dialogs;
  const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
  const int answer = dialogs.ShowBox(mivona::UnreachableFolderMessage(name.toStdU16String()),
                                     mivona::kStyleDriveError, mivona::kPlainTitle);
  return answer == mivona::kRetry ? 0 : 1;
}
