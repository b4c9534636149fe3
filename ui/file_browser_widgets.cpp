#include "ui/file_browser_widgets.h"

#include <QDir>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <algorithm>

#include "files/memo_path.h"
#include "files/native_names.h"
#include "ui/machine_drives.h"
#include "ui/program_icon.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

// An entry's text as the program keeps it, which comes back to the bytes of
// its name (files/native_names.h): a folder's whole path, a file's name.
constexpr int kPathRole = Qt::UserRole;
// A folder's level in the folder list: 0 for the root.
constexpr int kLevelRole = Qt::UserRole + 1;

// Draws each folder one step further in than the level above it, as the
// system's folder list does; a name too long for the list is cut at its edge.
class FolderLevels : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static int Step(const QStyleOptionViewItem& option) { return option.decorationSize.width() / 2; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() + index.data(kLevelRole).toInt() * Step(option));
    QStyledItemDelegate::paint(painter, indented, index);
  }
  // As wide as the list whatever the name: the list never scrolls sideways.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(0, QStyledItemDelegate::sizeHint(option, index).height());
  }
};

// A name of a folder: its text, which keeps its bytes, and how the lists show it.
struct ListedName {
  QString kept, shown;
};

// The subfolders or the files of folder, as a folder listing orders them:
// by name as shown, without regard to case, in the order of the locale.
std::vector<ListedName> EntriesOf(const QString& folder, bool folders) {
  std::vector<ListedName> names;
  const std::u16string path = FromQt(folder);
  for (const FolderEntry& entry : ListFolder(path))
    if (entry.folder == folders) names.push_back({ToQt(entry.name), ToQt(ShownNameIn(path, entry.name))});
  std::sort(names.begin(), names.end(), [](const ListedName& a, const ListedName& b) {
    const int order = QString::localeAwareCompare(a.shown.toLower(), b.shown.toLower());
    return order != 0 ? order < 0 : a.kept < b.kept;
  });
  return names;
}

QListWidgetItem* AddEntry(QListWidget* list, const QIcon& icon, const QString& shown, const QString& kept) {
  auto* item = new QListWidgetItem(icon, shown, list);
  item->setData(kPathRole, kept);
  return item;
}

QListWidgetItem* AddFolder(QListWidget* list, const QIcon& icon, int level, const QString& shown,
                           const QString& kept) {
  QListWidgetItem* item = AddEntry(list, icon, shown, kept);
  item->setData(kLevelRole, level);
  return item;
}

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
  folders_->setItemDelegate(new FolderLevels(folders_));
  folders_->setIconSize(QSize(16, 16));
  folders_->setTextElideMode(Qt::ElideNone);
  folders_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
  for (const MachineDrive& drive : MachineDrives()) drives_->addItem(drive.shown, drive.root);
}

std::vector<std::u16string> FileBrowserWidgets::Drives() const {
  std::vector<std::u16string> drives;
  for (int i = 0; i < drives_->count(); ++i) drives.push_back(FromQt(drives_->itemData(i).toString()));
  return drives;
}

QString FileBrowserWidgets::DriveOf(const QString& folder) const {
  const std::u16string drive = DriveOfFolder(FromQt(folder), Drives());
  // A folder on no listed drive (a network path) is on its own root.
  return ToQt(drive.empty() ? RootOfFolder(FromQt(folder)) : drive);
}

void FileBrowserWidgets::SelectDrive(const QString& root) {
  int index = drives_->findData(root);
  if (index < 0) {
    drives_->addItem(root, root);
    index = drives_->count() - 1;
  }
  drives_->setCurrentIndex(index);
}

void FileBrowserWidgets::ShowCurrentFolder() {
  const QScopedValueRollback quiet(quiet_, true);
  folder_ = ToQt(CurrentFolder());
  startFolder_ = folder_;
  SelectDrive(DriveOf(folder_));
  FillFolders();
  RereadFolder();
}

void FileBrowserWidgets::OpenFolder(const QString& folder) {
  folder_ = QDir::toNativeSeparators(QDir::cleanPath(folder));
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

  // The chain from the root down to the folder, then its subfolders. The
  // names are taken from the path, not from the disk: a name that only this
  // program decodes would not be found by Qt's own file functions.
  std::vector<std::u16string> chain;
  for (std::u16string path = FromQt(folder_); !path.empty(); path = ParentFolder(path))
    chain.insert(chain.begin(), path);
  int level = 0;
  QListWidgetItem* current = nullptr;
  for (const std::u16string& path : chain) {
    // The root shows its whole path, each other folder its name.
    const std::u16string shown =
        level == 0
            ? ShownPath(path)
            : ShownNameIn(chain[level - 1], std::u16string_view(path).substr(path.rfind(kPathSeparator) + 1));
    current = AddFolder(folders_, open, level, ToQt(shown), ToQt(path));
    ++level;
  }
  for (const ListedName& name : EntriesOf(folder_, true))
    AddFolder(folders_, closed, level, name.shown,
              ToQt(JoinFolderAndFile(FromQt(folder_), FromQt(name.kept))));
  folders_->setCurrentItem(current);
}

std::u16string FileBrowserWidgets::FolderPath() const { return FromQt(folder_); }

std::u16string FileBrowserWidgets::SelectedFileName() const {
  const QListWidgetItem* item = files_->currentItem();
  return item && item->isSelected() ? FromQt(item->data(kPathRole).toString()) : std::u16string();
}

void FileBrowserWidgets::RereadFolder() {
  const QScopedValueRollback quiet(quiet_, true);
  files_->clear();
  // The pattern "*.txt", without regard to case.
  for (const ListedName& name : EntriesOf(folder_, false))
    if (name.kept.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
      AddEntry(files_, QIcon(), name.shown, name.kept);
  files_->setCurrentRow(-1);
}

bool FileBrowserWidgets::ShowSelectedDrive() {
  const QString drive = drives_->currentData().toString();
  // The folder list is on that drive already, as after the drive list was set
  // back to it: nothing changes, as when a folder list is given the path it has.
  if (drive == DriveOf(folder_)) return true;
  const std::u16string folder = FolderOfDrive(FromQt(drive), FromQt(startFolder_), Drives());
  if (!FolderCanBeListed(folder)) return false;
  OpenFolder(ToQt(folder));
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

void FileBrowserWidgets::ShowFile(const std::u16string& folder, const std::u16string& name) {
  const QScopedValueRollback quiet(quiet_, true);
  folder_ = ToQt(folder);
  SelectDrive(DriveOf(folder_));
  FillFolders();
  RereadFolder();
  for (int row = 0; row < files_->count(); ++row) {
    QListWidgetItem* item = files_->item(row);
    if (FromQt(item->data(kPathRole).toString()) != name) continue;
    files_->setCurrentItem(item);
    item->setSelected(true);
    files_->scrollToItem(item);
    break;
  }
}

}  // namespace mivona
