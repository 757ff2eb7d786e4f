// A token bucket: the rate limit the room server puts on each member's calls, spawns and syncs.
#pragma once

#include <cstdint>

namespace zirh::server {

// Fills at `rate` tokens a second up to `burst`, and starts full, so a short burst passes and
// only a sustained rate above `rate` is refused.
class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double rate, double burst, uint64_t nowMs);

  // Whether `cost` tokens are there at nowMs (refilling first); takes nothing.
  bool Has(double cost, uint64_t nowMs);
  void Take(double cost) { tokens_ -= cost; }

 private:
  double rate_ = 0;
  double burst_ = 0;
  double tokens_ = 0;
  uint64_t lastMs_ = 0;
};

}  // namespace zirh::server
