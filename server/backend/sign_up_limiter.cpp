// Token buckets per address, refilled by elapsed time; full ones are dropped when the map grows.
#include "backend/sign_up_limiter.h"

#include <algorithm>
#include <cmath>

namespace zirh::server {

namespace {
// Take tops up an address's bucket from the time passed since its last refill, then either spends
// one token or returns the wait until a whole one is there. One mutex guards the map.
constexpr std::size_t kMaxBuckets = 100'000;
constexpr double kHourMs = 3'600'000;
}  // namespace

double SignUpLimiter::Refill(Bucket& bucket, std::int64_t nowMs) const {
  double elapsed = static_cast<double>(std::max<std::int64_t>(0, nowMs - bucket.updatedMs));
  bucket.tokens = std::min<double>(perHour_, bucket.tokens + elapsed * perHour_ / kHourMs);
  bucket.updatedMs = nowMs;
  return bucket.tokens;
}

std::int64_t SignUpLimiter::Take(const std::string& address, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxBuckets) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      // A full bucket matches the one a new address gets, so dropping it loses nothing.
      it = Refill(it->second, nowMs) >= perHour_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [found, fresh] = buckets_.try_emplace(address, Bucket{static_cast<double>(perHour_), nowMs});
  Bucket& bucket = found->second;
  if (!fresh) Refill(bucket, nowMs);
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    return 0;
  }
  // With perHour_ 4 and 0.25 tokens left, the missing 0.75 takes 675000 ms.
  return static_cast<std::int64_t>(std::ceil((1 - bucket.tokens) * kHourMs / perHour_));
}

}  // namespace zirh::server
