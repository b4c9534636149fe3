#pragma once

#include <QIcon>
#include <QPixmap>

namespace mivona {

// The memo sheet: white, a light-green band across the top, grey edges and
// black ruled lines. Drawn at each size, so it stays sharp on large displays.
QPixmap ProgramIconPixmap(int size);
QIcon ProgramIcon();

}  // namespace mivona
