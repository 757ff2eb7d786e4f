// The unit marker.
#include "ui/enemy_indicator.h"

#include "platform/render/sprite_renderer.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "ui/edge_marker_band.h"

namespace zirh {

void EnemyIndicator::Describe(TypeBuilder<EnemyIndicator>& t) {
  t.Field("keepOnScreen", &EnemyIndicator::keepOnScreen)
      .Field("edgeMargin", &EnemyIndicator::edgeMargin)
      .Field("edgeSpacing", &EnemyIndicator::edgeSpacing);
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
  marker_ = GetComponent<SpriteRenderer>();
  // One that keeps on screen is drawn only where the band gives it a place.
  if (keepOnScreen) ShowMarker(false);
}

void EnemyIndicator::Prefetch(FrameHook) const {
  transform().Prefetch();
  myTarget.Prefetch();
  __builtin_prefetch(marker_);
}

// Late, so the unit has made this frame's move and the camera followed its own tank.
void EnemyIndicator::LateUpdate() {
  if (!myTarget) {
    world().Destroy(&gameObject());
    return;
  }
  const Vec3 at = myTarget->position();
  const float z = transform().position().z;
  if (!keepOnScreen) {
    transform().SetPosition({at.x, at.y, z});
    return;
  }
  const EdgeMarkerBand::Spot spot =
      world().Service<EdgeMarkerBand>().Place(world(), *this, {at.x, at.y}, edgeMargin, edgeSpacing);
  transform().SetPosition({spot.at.x, spot.at.y, z});
  // A shown one is drawn by the band at the end of the frame, if no nearer unit's takes its place.
  if (spot.placement != EdgeMarkerBand::Placement::Shown) ShowMarker(false);
}

void EnemyIndicator::OnDestroy() {
  if (auto* band = world().FindService<EdgeMarkerBand>()) band->Forget(*this);
}

void EnemyIndicator::ShowMarker(bool shown) {
  if (marker_ && marker_->enabled() != shown) marker_->SetEnabled(shown);
}

}  // namespace zirh
