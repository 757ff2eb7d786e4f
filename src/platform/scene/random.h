// Seedable random draws: integer ranges exclude the upper end, float ranges include both ends.
#pragma once

#include <cstdint>
#include <random>

namespace zirh {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }

  // An integer with a <= n < b; a when b <= a.
  int Range(int a, int b);
  // A float between a and b, both ends included.
  float Range(float a, float b);
  // A float from 0 to 1 inclusive.
  float Value() { return Range(0.0f, 1.0f); }

 private:
  // Own mappings from raw bits, so a seed gives the same draws with every standard library.
  std::mt19937_64 engine_;
};

}  // namespace zirh
