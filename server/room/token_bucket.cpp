// The token bucket's refill.
#include "room/token_bucket.h"

#include <algorithm>

namespace zirh::server {

TokenBucket::TokenBucket(double rate, double burst, uint64_t nowMs)
    : rate_(rate), burst_(burst), tokens_(burst), lastMs_(nowMs) {}

bool TokenBucket::Has(double cost, uint64_t nowMs) {
  if (nowMs > lastMs_) {
    tokens_ = std::min(burst_, tokens_ + rate_ * static_cast<double>(nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
  }
  return tokens_ >= cost;
}

}  // namespace zirh::server
