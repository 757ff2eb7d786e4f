// Slows down repeated failed sign-ins for one e-mail address.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zirh::server {

class SignInThrottle {
 public:
  static constexpr int kFreeFailures = 5;
  static constexpr std::int64_t kMaxLockMs = 300'000;

  // Milliseconds the caller must still wait before trying this e-mail again; 0 when it may try.
  std::int64_t WaitMs(const std::string& email, std::int64_t nowMs);
  // After the free failures, each further one locks the e-mail for twice as long as the last.
  void RecordFailure(const std::string& email, std::int64_t nowMs);
  void RecordSuccess(const std::string& email);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t lastFailureMs = 0;
    std::int64_t lockedUntilMs = 0;
  };
  void ForgetStale(std::int64_t nowMs);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zirh::server
