// ViewNumbering: the view ids this machine gives its own objects where no server numbers them.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace zirh {

// An actor's ids are actor * kActorViewRange + n; n counts from 1 again in each room, passes the
// ids still in use and wraps at the end of the range.
class ViewNumbering {
 public:
  explicit ViewNumbering(std::function<bool(int32_t)> inUse) : inUse_(std::move(inUse)) {}

  void Restart() { nextN_ = 1; }
  // The actor's next free id; 0 when every id of its range is in use.
  int32_t Next(int32_t actor);

 private:
  std::function<bool(int32_t)> inUse_;
  int32_t nextN_ = 1;
};

}  // namespace zirh
