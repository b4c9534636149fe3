#include <QStorageInfo>
#include <QStringList>

#include "ui/machine_drives.h"

namespace mivona {

QList<MachineDrive> MachineDrives() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || volume.device().isEmpty()) continue;
    // Real file systems live on a device; memory and kernel file systems do not.
    if (!volume.device().startsWith("/dev/") && volume.rootPath() != QLatin1String("/")) continue;
    if (!roots.contains(volume.rootPath())) roots << volume.rootPath();
  }
  if (!roots.contains(QLatin1String("/"))) roots.prepend(QStringLiteral("/"));
  roots.sort();
  QList<MachineDrive> drives;
  for (const QString& root : roots) drives.push_back({root, root});
  return drives;
}

}  // namespace mivona
