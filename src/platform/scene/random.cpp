// Random draws.
#include "platform/scene/random.h"

#include <random>

namespace zirh {

struct Random::Engine {
  std::mt19937_64 bits;
};

Random::Random(uint64_t seed) : engine_(std::make_unique<Engine>(Engine{std::mt19937_64(seed)})) {}
Random::~Random() = default;
void Random::Seed(uint64_t seed) { engine_->bits.seed(seed); }

int Random::Range(int a, int b) {
  if (b <= a) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Rejection keeps the draw uniform for spans that do not divide 2^64.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = engine_->bits(); while (r >= limit);
  return static_cast<int>(a + static_cast<int64_t>(r % span));
}

float Random::Range(float a, float b) {
  // 24 bits map onto [0, 1] with both ends reachable.
  double t = static_cast<double>(engine_->bits() >> 40) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

}  // namespace zirh
