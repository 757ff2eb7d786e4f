// Failure counts per e-mail with an exponential lock, forgotten after a quiet spell.
#include "backend/sign_in_throttle.h"

#include <algorithm>

namespace zirh::server {

namespace {
constexpr std::int64_t kForgetAfterMs = 15 * 60 * 1000;
constexpr std::size_t kMaxEntries = 100'000;
}  // namespace

std::int64_t SignInThrottle::WaitMs(const std::string& email, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(email);
  if (found == entries_.end()) return 0;
  return std::max<std::int64_t>(0, found->second.lockedUntilMs - nowMs);
}

void SignInThrottle::RecordFailure(const std::string& email, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kMaxEntries) ForgetStale(nowMs);
  Entry& entry = entries_[email];
  if (nowMs - entry.lastFailureMs > kForgetAfterMs) entry.failures = 0;
  entry.failures += 1;
  entry.lastFailureMs = nowMs;
  if (entry.failures > kFreeFailures) {
    int doublings = std::min(entry.failures - kFreeFailures - 1, 20);
    entry.lockedUntilMs = nowMs + std::min<std::int64_t>(1000LL << doublings, kMaxLockMs);
  }
}

void SignInThrottle::RecordSuccess(const std::string& email) {
  std::lock_guard lock(mutex_);
  entries_.erase(email);
}

void SignInThrottle::ForgetStale(std::int64_t nowMs) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    bool stale = nowMs - it->second.lastFailureMs > kForgetAfterMs && it->second.lockedUntilMs <= nowMs;
    it = stale ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace zirh::server
