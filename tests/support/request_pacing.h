// Test worlds stepped by hand keep to the wall clock while a request to the backend is under way,
// as the headless game does, so a flow's game-time waits last as long as the answer takes.
#pragma once

#include <chrono>
#include <thread>

#include "platform/cloud/requests_under_way.h"

namespace zirh::test {

// The pause after one stepped frame of 0.02 s.
inline void PaceFrame() {
  std::this_thread::sleep_for(std::chrono::milliseconds(RequestUnderWay::Count() > 0 ? 20 : 1));
}

}  // namespace zirh::test
