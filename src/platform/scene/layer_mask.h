// LayerMask: a set of layers as one bit per layer, the type of mask fields (camera culling, the
// layers a unit scans or is blocked by). Data writes it as layer names or as a whole number.
#pragma once

#include <cstdint>

namespace zirh {

struct LayerMask {
  uint32_t bits = 0;
  // Converts both ways, so a mask passes wherever a uint32_t layer mask is taken.
  constexpr LayerMask(uint32_t value = 0) : bits(value) {}
  constexpr operator uint32_t() const { return bits; }
  constexpr LayerMask& operator|=(uint32_t other) {
    bits |= other;
    return *this;
  }
  constexpr LayerMask& operator&=(uint32_t other) {
    bits &= other;
    return *this;
  }
};

}  // namespace zirh
