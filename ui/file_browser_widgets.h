#pragma once

#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QObject>

#include "core/file_browser.h"

namespace mivona {

// The drive list, the folder list and the "*.txt" file list of the main
// window. Drives are the mounted volumes, each by its root folder.
class FileBrowserWidgets : public QObject, public FileBrowser {
  Q_OBJECT
 public:
  FileBrowserWidgets(QComboBox* drives, QListWidget* folders, QListWidget* files, QObject* parent = nullptr);

  std::u16string FolderPath() const override;
  std::u16string SelectedFileName() const override;
  void RereadFolder() override;
  bool ShowSelectedDrive() override;
  void SelectDriveOfFolder() override;

  QString folder() const { return folder_; }
  // Shows folder in the folder list and raises folderChanged.
  void OpenFolder(const QString& folder);
  // Starts in the process's current folder, without raising any change.
  void ShowCurrentFolder();

 Q_SIGNALS:
  void driveChanged();
  void folderChanged();
  void fileClicked();
  void fileActivated();

 private:
  void FillDrives();
  void FillFolders();
  void SelectDrive(const QString& root);
  static QString DriveOf(const QString& folder);

  QComboBox* drives_;
  QListWidget* folders_;
  QListWidget* files_;
  QString folder_;
  QHash<QString, QString> lastFolderOfDrive_;
  bool quiet_ = false;  // set while the program itself changes the lists
};

}  // namespace mivona
