// Values the tree store holds at its leaves, and a leaf as a path with its value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zirh::server {

// A leaf holds a string, a 32-bit signed integer or a boolean; objects are implied by their leaves.
using TreeValue = std::variant<std::string, std::int32_t, bool>;

// An add inside a multi-path update; the whole update is refused when the sum would fall below `floor`.
struct TreeAdd {
  std::int32_t amount = 0;
  std::optional<std::int32_t> floor;
};

// What a multi-path update does at one path: write a value, or add to the integer there.
using TreeWrite = std::variant<std::string, std::int32_t, bool, TreeAdd>;

struct TreeLeaf {
  std::string path;
  TreeValue value;
};

}  // namespace zirh::server
