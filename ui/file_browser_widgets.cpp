#include "ui/file_browser_widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStorageInfo>
#include <QStyle>

#include "ui/qt_text.h"

namespace mivona {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

FileBrowserWidgets::FileBrowserWidgets(QComboBox* drives, QListWidget* folders, QListWidget* files,
                                       QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files) {
  FillDrives();
  connect(drives_, &QComboBox::currentIndexChanged, this, [this] {
    if (!quiet_) Q_EMIT driveChanged();
  });
  connect(folders_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenFolder(item->data(kPathRole).toString()); });
  // A list box's Click comes from the mouse and from moving the selection
  // with the keys alike.
  connect(files_, &QListWidget::itemClicked, this, [this] {
    if (!quiet_) Q_EMIT fileClicked();
  });
  connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!quiet_ && row >= 0) Q_EMIT fileClicked();
  });
  connect(files_, &QListWidget::itemActivated, this, [this] {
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

QString FileBrowserWidgets::DriveOf(const QString& folder) {
  const QString root = QStorageInfo(folder).rootPath();
  return root.isEmpty() ? QStringLiteral("/") : root;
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
  SelectDrive(DriveOf(folder_));
  FillFolders();
  RereadFolder();
}

void FileBrowserWidgets::OpenFolder(const QString& folder) {
  folder_ = QDir::cleanPath(folder);
  lastFolderOfDrive_[DriveOf(folder_)] = folder_;
  FillFolders();
  Q_EMIT folderChanged();
}

void FileBrowserWidgets::FillFolders() {
  const QScopedValueRollback quiet(quiet_, true);
  folders_->clear();
  const QStyle* style = QApplication::style();
  const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);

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
  const QDir dir(folder_, QStringLiteral("*.txt"), QDir::Name | QDir::IgnoreCase | QDir::LocaleAware,
                 QDir::Files);
  files_->addItems(dir.entryList());
  files_->setCurrentRow(-1);
}

bool FileBrowserWidgets::ShowSelectedDrive() {
  const QString root = drives_->currentText();
  const QString folder = lastFolderOfDrive_.value(root, root);
  const QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return false;
  OpenFolder(dir.absolutePath());
  return true;
}

void FileBrowserWidgets::SelectDriveOfFolder() {
  // The folder is still listed, so the change this raises succeeds.
  {
    const QScopedValueRollback quiet(quiet_, true);
    SelectDrive(DriveOf(folder_));
  }
  lastFolderOfDrive_[DriveOf(folder_)] = folder_;
  Q_EMIT driveChanged();
}

}  // namespace mivona
