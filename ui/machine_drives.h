#pragma once

#include <QList>
#include <QString>

namespace mivona {

struct MachineDrive {
  QString root;   // the folder the path rule works from: "/", "/media/usb", "C:\"
  QString shown;  // the drive list's text: the root on Linux; "c: [LABEL]" on Windows
};

// The machine's drives as the drive list shows them, in order. On Linux the
// mounted file systems that live on a device, and "/" (machine_drives_posix.cpp);
// on Windows every drive letter, ready or not, as Windows' own drive lists
// show it, with the volume label or the network share (machine_drives_windows.cpp).
QList<MachineDrive> MachineDrives();

}  // namespace mivona
