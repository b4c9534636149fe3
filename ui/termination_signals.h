#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <vector>

namespace mivona {

// SIGTERM, SIGHUP and SIGINT as a Qt signal. The handler only writes the
// signal's number to a socket pair; the notifier reads it in the event loop,
// where the program may do anything. One object at a time.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 Q_SIGNALS:
  void received(int signalNumber);

 private:
  void Read();

  QSocketNotifier* notifier_ = nullptr;
  std::vector<int> installed_;
};

}  // namespace mivona
