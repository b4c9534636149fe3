#include "ui/file_browser_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStorageInfo>

#include "files/memo_path.h"
#include "ui/program_icon.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

void EntryList::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (QListWidgetItem* item = itemAt(event->position().toPoint())) Q_EMIT entryChosen(item);
}

void EntryList::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && currentItem()) {
    event->accept();
    Q_EMIT entryChosen(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

FileBrowserWidgets::FileBrowserWidgets(QComboBox* drives, EntryList* folders, EntryList* files,
                                       QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files) {
  FillDrives();
  connect(drives_, &QComboBox::currentIndexChanged, this, [this] {
    if (!quiet_) Q_EMIT driveChanged();
  });
  connect(folders_, &EntryList::entryChosen, this,
          [this](QListWidgetItem* item) { OpenFolder(item->data(kPathRole).toString()); });
  // A list box's Click comes from the mouse and from moving the selection
  // with the keys alike.
  connect(files_, &QListWidget::itemClicked, this, [this] {
    if (!quiet_) Q_EMIT fileClicked();
  });
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!quiet_ && row >= 0) Q_EMIT fileClicked();
  });
  connect(files_, &EntryList::entryChosen, this, [this] {
    if (!quiet_) Q_EMIT fileActivated();
  });
}

void FileBrowserWidgets::FillDrives() {
  const QScopedValueRollback quiet(quiet_, true);
  drives_->clear();
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || volume.device().isEmpty()) continue;
    // Real file systems live on a device; memory and kernel file systems do not.
    if (!volume.device().startsWith("/dev/") && volume.rootPath() != QLatin1String("/")) continue;
    if (!roots.contains(volume.rootPath())) roots << volume.rootPath();
  }
  if (!roots.contains(QLatin1String("/"))) roots.prepend(QStringLiteral("/"));
  roots.sort();
  drives_->addItems(roots);
}

std::vector<std::u16string> FileBrowserWidgets::Drives() const {
  std::vector<std::u16string> drives;
  for (int i = 0; i < drives_->count(); ++i) drives.push_back(FromQt(drives_->itemText(i)));
  return drives;
}

QString FileBrowserWidgets::DriveOf(const QString& folder) const {
  const std::u16string drive = DriveOfFolder(FromQt(folder), Drives());
  return drive.empty() ? QStringLiteral("/") : ToQt(drive);
}

void FileBrowserWidgets::SelectDrive(const QString& root) {
  int index = drives_->findText(root);
  if (index < 0) {
    drives_->addItem(root);
    index = drives_->count() - 1;
  }
  drives_->setCurrentIndex(index);
}

void FileBrowserWidgets::ShowCurrentFolder() {
  const QScopedValueRollback quiet(quiet_, true);
  folder_ = QDir::currentPath();
  startFolder_ = folder_;
  SelectDrive(DriveOf(folder_));
  FillFolders();
  RereadFolder();
}

void FileBrowserWidgets::OpenFolder(const QString& folder) {
  folder_ = QDir::cleanPath(folder);
  {
    // The drive list follows a folder that lies on another drive.
    const QScopedValueRollback quiet(quiet_, true);
    SelectDrive(DriveOf(folder_));
  }
  FillFolders();
  Q_EMIT folderChanged();
}

void FileBrowserWidgets::FillFolders() {
  const QScopedValueRollback quiet(quiet_, true);
  folders_->clear();
  const QIcon open = FolderIcon(true);
  const QIcon closed = FolderIcon(false);

  // The chain from the root down to the folder, then its subfolders.
  QStringList chain;
  for (QDir dir(folder_);;) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  int depth = 0;
  QListWidgetItem* current = nullptr;
  for (const QString& path : chain) {
    const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, folders_);
    item->setData(kPathRole, path);
    current = item;
    ++depth;
  }
  const QDir dir(folder_);
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                QDir::Name | QDir::IgnoreCase | QDir::LocaleAware)) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + sub.fileName(), folders_);
    item->setData(kPathRole, sub.absoluteFilePath());
  }
  folders_->setCurrentItem(current);
}

std::u16string FileBrowserWidgets::FolderPath() const { return FromQt(folder_); }

std::u16string FileBrowserWidgets::SelectedFileName() const {
  const QListWidgetItem* item = files_->currentItem();
  return item && item->isSelected() ? FromQt(item->text()) : std::u16string();
}

void FileBrowserWidgets::RereadFolder() {
  const QScopedValueRollback quiet(quiet_, true);
  files_->clear();
  QStringList names = QDir(folder_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  // The pattern "*.txt", without regard to case. A name filter would build a
  // regular expression engine for it, half a megabyte.
  names.removeIf(
      [](const QString& name) { return !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive); });
  files_->addItems(names);
  files_->setCurrentRow(-1);
}

bool FileBrowserWidgets::ShowSelectedDrive() {
  const QString drive = drives_->currentText();
  // The folder list is on that drive already, as after the drive list was set
  // back to it: nothing changes, as when a folder list is given the path it has.
  if (drive == DriveOf(folder_)) return true;
  const QDir dir(ToQt(FolderOfDrive(FromQt(drive), FromQt(startFolder_), Drives())));
  if (!dir.exists() || !dir.isReadable()) return false;
  OpenFolder(dir.absolutePath());
  return true;
}

void FileBrowserWidgets::SelectDriveOfFolder() {
  {
    const QScopedValueRollback quiet(quiet_, true);
    SelectDrive(DriveOf(folder_));
  }
  // The folder list shows that drive, so the change succeeds and changes nothing.
  Q_EMIT driveChanged();
}

}  // namespace mivona
