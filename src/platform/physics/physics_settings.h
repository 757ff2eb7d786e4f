// PhysicsSettings: the per-world physics data, read from content/data/Physics.json when present.
//
// Physics.json (every key optional):
//   {
//     "ignoreLayerCollisions": [["Player", "Bullets"], ["Details", 5]],  // pairs that never touch
//     "queriesHitTriggers": true   // whether overlap queries and ray casts report triggers
//   }
// Layers are given by name (the content's layer table) or by number 0 to 31. Without the file every
// layer collides with every layer and queries report triggers.
#pragma once

#include <array>
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace zirh {

class Content;

inline constexpr uint32_t kAllLayers = 0xffffffffu;

// Which layer pairs may touch: symmetric, 32 rows of 32 bits.
class LayerCollisionMatrix {
 public:
  LayerCollisionMatrix() { rows_.fill(kAllLayers); }
  bool Collide(int a, int b) const { return Valid(a) && Valid(b) && (rows_[a] >> b & 1u); }
  void SetCollide(int a, int b, bool collide);
  // The layers that layer collides with.
  uint32_t Mask(int layer) const { return Valid(layer) ? rows_[layer] : 0; }
  void SetMask(int layer, uint32_t mask);
  bool operator==(const LayerCollisionMatrix&) const = default;

 private:
  static bool Valid(int layer) { return layer >= 0 && layer < 32; }
  std::array<uint32_t, 32> rows_;
};

struct PhysicsSettings {
  LayerCollisionMatrix layerCollisions;
  bool queriesHitTriggers = true;

  // From the content's "Physics" data table, or the defaults without one; throws DataError
  // naming the file and the entry on bad data.
  static PhysicsSettings FromContent(const Content& content);
  static PhysicsSettings FromJson(const nlohmann::json& data, const Content& content);
};

}  // namespace zirh
