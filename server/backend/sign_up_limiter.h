// A bounded rate of account creation per client address: a token bucket per address.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zirh::server {

class SignUpLimiter {
 public:
  // `perHour` sign-ups at once from a fresh address, then one each 1/perHour of an hour.
  explicit SignUpLimiter(int perHour) : perHour_(perHour < 1 ? 1 : perHour) {}

  // Takes one sign-up for `address`: 0 when it may go ahead, else the milliseconds to wait.
  std::int64_t Take(const std::string& address, std::int64_t nowMs);

 private:
  struct Bucket {
    double tokens = 0;
    std::int64_t updatedMs = 0;
  };
  double Refill(Bucket& bucket, std::int64_t nowMs) const;

  int perHour_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace zirh::server
