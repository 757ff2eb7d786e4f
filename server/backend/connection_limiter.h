// Counts open HTTP connections, in all and per client address, and refuses those over the limits.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace zirh::server {

class ConnectionLimiter {
 public:
  enum class Verdict { Admitted, TooManyFromAddress, TooMany };

  ConnectionLimiter(int maxTotal, int maxPerAddress) : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}

  // Counts a new connection from `address` when the limits allow it; each admitted one is released once.
  Verdict Acquire(const std::string& address);
  void Release(const std::string& address);
  int Open() const;

 private:
  int maxTotal_;
  int maxPerAddress_;
  mutable std::mutex mutex_;
  int total_ = 0;
  std::unordered_map<std::string, int> perAddress_;
};

}  // namespace zirh::server
