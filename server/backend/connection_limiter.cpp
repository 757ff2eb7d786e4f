// Connection counts under one lock; an address leaves the map with its last connection.
#include "backend/connection_limiter.h"

namespace zirh::server {

ConnectionLimiter::Verdict ConnectionLimiter::Acquire(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (total_ >= maxTotal_) return Verdict::TooMany;
  int& count = perAddress_[address];
  if (count >= maxPerAddress_) return Verdict::TooManyFromAddress;
  count += 1;
  total_ += 1;
  return Verdict::Admitted;
}

void ConnectionLimiter::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto found = perAddress_.find(address);
  if (found == perAddress_.end()) return;
  total_ -= 1;
  if (--found->second <= 0) perAddress_.erase(found);
}

int ConnectionLimiter::Open() const {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace zirh::server
