// How many children an ordered query keeps, and from which end of its order.
#pragma once

#include <cstdint>

namespace zirh::server {

struct ChildLimit {
  enum class End { First, Last };
  End end = End::Last;
  std::int32_t count = 0;  // at least 1
};

}  // namespace zirh::server
