// Seedable random draws: integer ranges exclude the upper end, float ranges include both ends.
#pragma once

#include <cstdint>
#include <memory>

namespace zirh {

class Random {
 public:
  explicit Random(uint64_t seed = 1);
  ~Random();
  void Seed(uint64_t seed);

  // An integer with a <= n < b; a when b <= a.
  int Range(int a, int b);
  // A float between a and b, both ends included.
  float Range(float a, float b);
  // A float from 0 to 1 inclusive.
  float Value() { return Range(0.0f, 1.0f); }

 private:
  // The standard 64-bit Mersenne Twister, kept out of this header (every world includes it).
  // Own mappings from raw bits, so a seed gives the same draws with every standard library.
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace zirh
