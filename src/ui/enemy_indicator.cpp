// The unit marker.
#include "ui/enemy_indicator.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void EnemyIndicator::Describe(TypeBuilder<EnemyIndicator>& t) {
  t.Field("keepOnScreen", &EnemyIndicator::keepOnScreen).Field("edgeMargin", &EnemyIndicator::edgeMargin);
}
ZIRH_REGISTER_COMPONENT(EnemyIndicator, Component)

void EnemyIndicator::OnFirstFrame() {
  myTarget = Ref<Transform>(transform().parent());
  // Its own turn and size, not the unit's: a boss's marker is no bigger than any other.
  const float turn = transform().localRotation();
  const Vec3 size = transform().localScale();
  transform().SetParent(nullptr);
  transform().SetLocalRotation(turn);
  transform().SetLocalScale(size);
  marker_ = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>());
}

void EnemyIndicator::Prefetch(FrameHook) const {
  transform().Prefetch();
  myTarget.Prefetch();
  marker_.Prefetch();
}

// Late, so the unit has made this frame's move and the camera followed its own tank.
void EnemyIndicator::LateUpdate() {
  if (!myTarget) {
    world().Destroy(&gameObject());
    return;
  }
  const Vec3 at = myTarget->position();
  transform().SetPosition({at.x, at.y, transform().position().z});
  if (keepOnScreen) ShowMarker(ClampToView());
}

bool EnemyIndicator::ClampToView() {
  const Camera* view = nullptr;
  for (const Camera* c : world().Service<Drawables>().cameras)
    if (!view || c->depth >= view->depth) view = c;
  if (!view) return false;
  const Vec2 screen = Renderer::Of(world()).screenSize();
  const float halfH = view->orthographicSize;
  const float halfW = screen.y > 0 ? halfH * screen.x / screen.y : halfH;
  const Vec3 eye = view->transform().position();
  const Vec3 p = transform().position();
  const float dx = p.x - eye.x, dy = p.y - eye.y;
  if (std::abs(dx) <= halfW && std::abs(dy) <= halfH) return false;
  // Along the line from the view's centre to the unit, onto the inset rectangle.
  const float w = std::max(halfW - edgeMargin, 0.1f), h = std::max(halfH - edgeMargin, 0.1f);
  const float k = std::min(w / std::max(std::abs(dx), 1e-4f), h / std::max(std::abs(dy), 1e-4f));
  transform().SetPosition({eye.x + dx * k, eye.y + dy * k, p.z});
  return true;
}

void EnemyIndicator::ShowMarker(bool shown) {
  if (marker_ && marker_->enabled() != shown) marker_->SetEnabled(shown);
}

}  // namespace zirh
