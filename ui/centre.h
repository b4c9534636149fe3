#pragma once

#include <QWidget>

namespace mivona {

// Centres a window on its owner, or on the screen when it has none, with the
// window manager's frame counted as far as it is known.
void Centre(QWidget* window, const QWidget* owner = nullptr);

// Centres a window that is about to be shown, and once more when it first
// shows on the screen: only then has the window manager framed it, so only
// then is the frame that the user sees counted.
void CentreOnceFramed(QWidget* window, const QWidget* owner = nullptr);

}  // namespace mivona
