// SpriteRenderer fields and its place among the world's drawables.
#include "platform/render/sprite_renderer.h"

#include "platform/render/drawables.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

// Lists the sprite fields by name for the type system and ties drawing to the component's enabled
// state. OnEnable puts the component in the world's Drawables sprite list, and OnDisable takes it
// out again.
void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY);
}
ZIRH_REGISTER_COMPONENT(SpriteRenderer, Component)

void SpriteRenderer::OnEnable() { world().Service<Drawables>().sprites.Add(*this); }
// Undoes OnEnable's Add on the same list.
void SpriteRenderer::OnDisable() { world().Service<Drawables>().sprites.Remove(*this); }

}  // namespace zirh
