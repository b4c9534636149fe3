#pragma once

#include <QApplication>

namespace mivona {

// Loads the toolkit's Japanese texts for the user's locale and the fonts'
// substitutes, and has combo boxes keep their names for screen readers; call
// once after the QApplication is made.
void PrepareApplication(QApplication& app);

// Shows the splash window, then the main window; returns the exit code.
int RunProgram(QApplication& app);

}  // namespace mivona
