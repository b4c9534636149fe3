#pragma once

#include <QIcon>
#include <QPixmap>

namespace mivona {

// The memo sheet: white, a light-green band across the top, grey edges and
// black ruled lines. Drawn at each size, so it stays sharp on large displays.
QPixmap ProgramIconPixmap(int size);
// The same, drawn at whatever size it is shown.
QIcon ProgramIcon();

// The folder list's icons: a folder on the way down to the current one is
// open, a subfolder closed.
QIcon FolderIcon(bool open);

}  // namespace mivona
