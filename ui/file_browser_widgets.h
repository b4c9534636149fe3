#pragma once

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QObject>
#include <vector>

#include "core/file_browser.h"

namespace mivona {

// A folder or file list. An entry is chosen by a double-click or Enter only,
// also where the desktop activates items with a single click.
class EntryList : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

 Q_SIGNALS:
  void entryChosen(QListWidgetItem* item);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The drive list, the folder list and the "*.txt" file list of the main
// window. The drive list shows the machine's drives and keeps each by its
// root folder, which the path rule works with.
class FileBrowserWidgets : public QObject, public FileBrowser {
  Q_OBJECT
 public:
  FileBrowserWidgets(QComboBox* drives, EntryList* folders, EntryList* files, QObject* parent = nullptr);

  std::u16string FolderPath() const override;
  std::u16string SelectedFileName() const override;
  void RereadFolder() override;
  bool ShowSelectedDrive() override;
  void SelectDriveOfFolder() override;
  void ShowFile(const std::u16string& folder, const std::u16string& name) override;

  QString folder() const { return folder_; }
  // Shows folder in the folder list and raises folderChanged.
  void OpenFolder(const QString& folder);
  // Starts in the process's current folder, without raising any change; a
  // drive change back to its drive shows it again.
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
  std::vector<std::u16string> Drives() const;
  QString DriveOf(const QString& folder) const;

  QComboBox* drives_;
  EntryList* folders_;
  EntryList* files_;
  QString folder_;
  QString startFolder_;
  bool quiet_ = false;  // set while the program itself changes the lists
};

}  // namespace mivona
