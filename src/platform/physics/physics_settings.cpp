// Reading the layer collision matrix and query settings from the content's Physics table.
#include "platform/physics/physics_settings.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/content.h"
#include "platform/scene/content_file.h"
#include "platform/scene/data_error.h"

namespace zirh {

// Sets both rows because Collide and Mask read only the row of the layer they are given; writing
// one would break the symmetry. A layer outside 0 to 31 changes nothing, which also keeps the
// shifts within the 32 bits of a row.
void LayerCollisionMatrix::SetCollide(int a, int b, bool collide) {
  if (!Valid(a) || !Valid(b)) return;
  if (collide) {
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

// Replaces the layer's whole row, and through SetCollide the matching bit in the other rows.
// SetMask(3, 0b10) leaves layer 3 colliding with layer 1 alone: row 3 becomes 2, and bit 3 is
// cleared in every row but row 1.
void LayerCollisionMatrix::SetMask(int layer, uint32_t mask) {
  if (!Valid(layer)) return;
  for (int other = 0; other < 32; ++other) SetCollide(layer, other, (mask >> other & 1u) != 0);
}

namespace {

// A number such as 5.0 is a float to the JSON library, so it ends at the last throw like any other
// wrong type.
int ReadLayer(const nlohmann::json& j, const Content& content, const std::string& where) {
  if (j.is_number_integer()) {
    int n = j.get<int>();
    if (n < 0 || n > 31) throw DataError(where + ": layer " + std::to_string(n) + " is not between 0 and 31");
    return n;
  }
  if (j.is_string()) {
    int n = content.NameToLayer(j.get<std::string>());
    if (n < 0) throw DataError(where + ": no layer named \"" + j.get<std::string>() + "\" in the layer table");
    return n;
  }
  throw DataError(where + ": a layer is a name or a number 0 to 31");
}

}  // namespace

PhysicsSettings PhysicsSettings::FromContent(const Content& content) {
  const ContentFile* file = content.FindData("Physics");
  if (!file) return {};
  try {
    return FromJson(file->data, content);
  } catch (const DataError& e) {
    // Puts the source in front of a message that already names the entry. An empty file name falls
    // back to the table's name.
    throw DataError((file->file.empty() ? std::string("data Physics") : file->file) + ": " + e.what());
  }
}

PhysicsSettings PhysicsSettings::FromJson(const nlohmann::json& data, const Content& content) {
  if (!data.is_object()) throw DataError("expected an object with \"ignoreLayerCollisions\" and \"queriesHitTriggers\"");
  PhysicsSettings s;
  for (auto& [key, value] : data.items()) {
    if (key == "queriesHitTriggers") {
      if (!value.is_boolean()) throw DataError("\"queriesHitTriggers\" must be true or false");
      s.queriesHitTriggers = value.get<bool>();
    } else if (key == "ignoreLayerCollisions") {
      if (!value.is_array()) throw DataError("\"ignoreLayerCollisions\" must be a list of [layer, layer] pairs");
      for (size_t i = 0; i < value.size(); ++i) {
        const std::string where = "\"ignoreLayerCollisions\" entry " + std::to_string(i);
        const auto& pair = value[i];
        if (!pair.is_array() || pair.size() != 2) throw DataError(where + ": expected [layer, layer]");
        // The matrix starts with all pairs colliding, so entries only switch pairs off: their
        // order and repeats don't matter, and [5, 5] stops layer 5 from touching itself.
        s.layerCollisions.SetCollide(ReadLayer(pair[0], content, where), ReadLayer(pair[1], content, where), false);
      }
    } else {
      // Rejecting unknown keys keeps a misspelled setting from silently leaving its default in
      // force.
      throw DataError("unknown key \"" + key + "\" (known: ignoreLayerCollisions, queriesHitTriggers)");
    }
  }
  return s;
}

}  // namespace zirh
