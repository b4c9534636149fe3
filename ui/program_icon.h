#pragma once

#include <QIcon>
#include <QPixmap>

namespace mivona {

// The memo sheet: white, a light-green band across the top, grey edges and
// black ruled lines, on a 32 × 32 grid from (4, 2) to (28, 30); around it
// the picture is transparent. Drawn at each size, so it stays sharp on
// large displays. The picture of size × size pixels:
QPixmap ProgramIconPixmap(int size);
// The same, drawn at whatever size it is shown.
QIcon ProgramIcon();

// The folder list's icons: a folder on the way down to the current one is
// open, a subfolder closed.
QIcon FolderIcon(bool open);

}  // namespace mivona
