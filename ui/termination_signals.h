#pragma once

#include <QObject>
#include <memory>

namespace mivona {

// The requests to end the program that come from outside the session as a
// Qt signal, delivered in the event loop, where the program may do anything.
// One object at a time. On Linux these are SIGTERM, SIGHUP and SIGINT
// (termination_signals_posix.cpp); a Windows program with a window gets
// none, its session's end comes as the application's commitDataRequest
// (termination_signals_windows.cpp).
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 Q_SIGNALS:
  void received(int signalNumber);

 private:
  class Handlers;
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace mivona
