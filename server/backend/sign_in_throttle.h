// Slows down password guessing: sign-in attempts counted per e-mail and client address, per
// client address, and per e-mail, each from the moment an attempt starts.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zirh::server {

class SignInThrottle {
 public:
  // Failures allowed before the locks start, per key; each failure past them locks the key for
  // twice as long as the last (1 s, 2 s, 4 s ... at most kMaxLockMs).
  static constexpr int kFreeFailuresPerEmailAndAddress = 5;
  static constexpr int kFreeFailuresPerAddress = 20;
  // From all addresses together: high enough that one guesser (locked out by the limits above
  // long before) cannot lock the owner out of their own account elsewhere.
  static constexpr int kFreeFailuresPerEmail = 50;
  static constexpr std::int64_t kMaxLockMs = 300'000;
  // A key's count is forgotten after this long without a failure.
  static constexpr std::int64_t kForgetAfterMs = 15 * 60 * 1000;

  // Starts an attempt: 0 when it may go ahead, which counts it as a failure until Succeeded
  // says otherwise (so attempts running at once cannot all slip in before the count); else the
  // milliseconds to wait, and the attempt is not counted.
  std::int64_t Begin(const std::string& email, const std::string& address, std::int64_t nowMs);
  // The attempt Begin let through had the right password: the e-mail's counts start afresh; the
  // address keeps the others it made.
  void Succeeded(const std::string& email, const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t lastFailureMs = 0;
    std::int64_t lockedUntilMs = 0;
  };
  struct Counts {
    int freeFailures;
    std::unordered_map<std::string, Entry> entries;

    std::int64_t WaitMs(const std::string& key, std::int64_t nowMs) const;
    void RecordFailure(const std::string& key, std::int64_t nowMs);
    void TakeBackFailure(const std::string& key);
  };

  std::mutex mutex_;
  Counts byEmailAndAddress_{kFreeFailuresPerEmailAndAddress, {}};
  Counts byAddress_{kFreeFailuresPerAddress, {}};
  Counts byEmail_{kFreeFailuresPerEmail, {}};
};

}  // namespace zirh::server
