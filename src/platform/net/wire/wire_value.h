// The typed values that remote calls and spawn data carry on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zirh::wire {

struct WireVec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const WireVec3&, const WireVec3&) = default;
};

// Index order is the tag on the wire: 0 int32, 1 float, 2 bool, 3 string, 4 vector.
using WireValue = std::variant<int32_t, float, bool, std::string, WireVec3>;

}  // namespace zirh::wire
