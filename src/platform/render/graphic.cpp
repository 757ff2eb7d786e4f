// Graphic fields.
#include "platform/render/graphic.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Registers color and raycastTarget as the described fields; tint stays out of the list.
void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}
ZIRH_REGISTER_COMPONENT(Graphic, Component)

}  // namespace zirh
