#pragma once

namespace mivona {

// Makes a combo box's accessible name the one the program gave it, as for
// every other field. Left to itself Qt names a combo box on Linux after its
// current text, so a screen reader would announce "/" for the drive list and
// a caller's name for the caller field. Call once, after the QApplication is made.
void InstallComboAccessible();

}  // namespace mivona
