// Failure counts with an exponential lock, kept per key and forgotten after a quiet spell.
#include "backend/sign_in_throttle.h"

#include <algorithm>

namespace zirh::server {

namespace {

// Begin consults three failure tables under one mutex and, when none is locked, charges the
// attempt to all three at once. Succeeded undoes that charge, so it belongs after a Begin that
// returned 0 for the same e-mail and address. The caller supplies the time in milliseconds.
constexpr std::size_t kMaxEntries = 100'000;

std::string PairKey(const std::string& email, const std::string& address) { return email + '\n' + address; }

}  // namespace

std::int64_t SignInThrottle::Counts::WaitMs(const std::string& key, std::int64_t nowMs) const {
  auto found = entries.find(key);
  if (found == entries.end()) return 0;
  return std::max<std::int64_t>(0, found->second.lockedUntilMs - nowMs);
}

void SignInThrottle::Counts::RecordFailure(const std::string& key, std::int64_t nowMs) {
  if (entries.size() >= kMaxEntries) {
    std::erase_if(entries, [&](const auto& item) {
      // An entry whose lock is still running stays, however quiet its key has been.
      return nowMs - item.second.lastFailureMs > kForgetAfterMs && item.second.lockedUntilMs <= nowMs;
    });
  }
  Entry& entry = entries[key];
  if (nowMs - entry.lastFailureMs > kForgetAfterMs) entry.failures = 0;
  entry.failures += 1;
  entry.lastFailureMs = nowMs;
  if (entry.failures > freeFailures) {
    // For a pair with 5 free failures, the sixth gives 0 doublings and a 1 s lock; the fifteenth
    // gives 9, and its 512 s is cut to 300 s. The cap of 20 keeps the shift in range.
    int doublings = std::min(entry.failures - freeFailures - 1, 20);
    entry.lockedUntilMs = nowMs + std::min<std::int64_t>(1000LL << doublings, kMaxLockMs);
  }
}

void SignInThrottle::Counts::TakeBackFailure(const std::string& key) {
  auto found = entries.find(key);
  if (found != entries.end() && found->second.failures > 0) found->second.failures -= 1;
}

std::int64_t SignInThrottle::Begin(const std::string& email, const std::string& address, std::int64_t nowMs) {
  std::string pair = PairKey(email, address);
  std::lock_guard lock(mutex_);
  std::int64_t wait = std::max({byEmailAndAddress_.WaitMs(pair, nowMs), byAddress_.WaitMs(address, nowMs), byEmail_.WaitMs(email, nowMs)});
  // A refused attempt leaves before any count changes, so retrying during a lock does not lengthen
  // it.
  if (wait > 0) return wait;
  byEmailAndAddress_.RecordFailure(pair, nowMs);
  byAddress_.RecordFailure(address, nowMs);
  byEmail_.RecordFailure(email, nowMs);
  return 0;
}

void SignInThrottle::Succeeded(const std::string& email, const std::string& address) {
  std::lock_guard lock(mutex_);
  byEmailAndAddress_.entries.erase(PairKey(email, address));
  byEmail_.entries.erase(email);
  // Only this attempt is taken back: signing in to an account of one's own between guesses at
  // others must not wipe the address's count.
  byAddress_.TakeBackFailure(address);
}

}  // namespace zirh::server
