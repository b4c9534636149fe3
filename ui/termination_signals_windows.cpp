#include "ui/termination_signals.h"

namespace mivona {

// A program of the GUI subsystem has no console, so no console control
// events reach it; logging off and shutting down send its windows
// WM_QUERYENDSESSION, which Qt gives the application as commitDataRequest.
class TerminationSignals::Handlers {};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

}  // namespace mivona
