// StopSignals: SIGINT and SIGTERM ask the game to stop; the frame loop ends at the end of the
// frame it is in, so the world, its stores and the trace are closed as on any other ending.
#pragma once

namespace zirh::app {

class StopSignals {
 public:
  // Installs the handlers; before SDL starts, which then keeps its own out of the way.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked to stop, or 0.
  static int received();
  // The conventional exit code of a run the signal stopped: 128 + its number.
  static int exitCode() { return 128 + received(); }
};

}  // namespace zirh::app
