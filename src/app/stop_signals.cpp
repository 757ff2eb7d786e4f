// Stop signals: a handler that only records the signal, read by the frame loop.
#include "app/stop_signals.h"

#include <csignal>

namespace zirh::app {

namespace {
volatile std::sig_atomic_t stopSignal = 0;
struct sigaction previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void RecordStop(int signal) {
  // A second signal while the frame finishes stops the game at once, as without the handler.
  if (stopSignal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  stopSignal = signal;
}
}  // namespace

StopSignals::StopSignals() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

int StopSignals::received() { return stopSignal; }

}  // namespace zirh::app
