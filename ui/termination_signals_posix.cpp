#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <vector>

#include "ui/termination_signals.h"

namespace mivona {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int socketPair[2] = {-1, -1};

void OnSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // Only async-signal-safe calls here.
  [[maybe_unused]] const ssize_t ignored = ::write(socketPair[0], &byte, 1);
  errno = saved;
}

}  // namespace

// The handler only writes the signal's number to a socket pair; the
// notifier reads it in the event loop.
class TerminationSignals::Handlers {
 public:
  std::vector<int> installed;
};

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent), handlers_(std::make_unique<Handlers>()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, socketPair) != 0) return;
  auto* notifier = new QSocketNotifier(socketPair[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    while (::read(socketPair[1], &byte, 1) == 1) Q_EMIT received(byte);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
    handlers_->installed.push_back(number);
  }
}

TerminationSignals::~TerminationSignals() {
  for (int number : handlers_->installed) std::signal(number, SIG_DFL);
  if (socketPair[0] < 0) return;
  ::close(socketPair[0]);
  ::close(socketPair[1]);
  socketPair[0] = socketPair[1] = -1;
}

}  // namespace mivona
