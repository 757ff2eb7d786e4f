// Reading a layer mask from data: ["Player", "Ally"], or the whole number of its bits.
#include "platform/scene/layer_mask.h"

#include <nlohmann/json.hpp>

#include "platform/scene/field_codec.h"

namespace zirh::detail {

void ReadLayerMask(const nlohmann::json& j, LayerMask& out, FieldReader& r) {
  if (j.is_number_integer()) {
    FieldCodec<uint32_t>::Read(j, out.bits, r);
    return;
  }
  if (!j.is_array()) r.Fail("expected a list of layer names or a whole number, got " + JsonKind(j));
  uint32_t bits = 0;
  for (auto& name : j) {
    if (!name.is_string()) r.Fail("expected layer names in the list, got " + JsonKind(name));
    int layer = r.NameToLayer(name.get_ref<const std::string&>());
    if (layer < 0) r.Fail("unknown layer '" + name.get<std::string>() + "' (layers are named in content/layers.json)");
    bits |= 1u << layer;
  }
  out.bits = bits;
}

}  // namespace zirh::detail
