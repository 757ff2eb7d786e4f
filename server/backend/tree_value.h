// Values the tree store holds at its leaves, and a leaf as a path with its value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zirh::server {

// A leaf holds a string, a 32-bit signed integer or a boolean; objects are implied by their leaves.
using TreeValue = std::variant<std::string, std::int32_t, bool>;

struct TreeLeaf {
  std::string path;
  TreeValue value;
};

}  // namespace zirh::server
