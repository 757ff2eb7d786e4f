// The baseline: a bare ENet relay that forwards each packet to the other three peers of its group of four.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zirh::bench {

// Serves until `stop`; peers are grouped by ENet slot (0-3, 4-7, ...). False with `error` if it cannot bind.
bool RunBareRelay(uint16_t port, int maxPeers, std::atomic<bool>& stop, std::atomic<bool>& started, std::string& error);

}  // namespace zirh::bench
