// EnemyIndicator: a marker that follows a unit without taking its rotation or scale. One that
// keeps on screen stands at the edge of the view while its unit is out of sight, and hides
// while the unit itself can be seen.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class SpriteRenderer;

class EnemyIndicator : public Component {
  ZIRH_COMPONENT(EnemyIndicator)
 public:
  Ref<Transform> myTarget;
  // Points at off-screen units from the edge of the view of the frontmost camera.
  bool keepOnScreen = false;
  // World units between the marker and the view's edge.
  float edgeMargin = 0.6f;

 protected:
  void OnFirstFrame() override;
  void LateUpdate() override;
  void Prefetch(FrameHook hook) const override;

 private:
  // Moves the marker inside the view; true when the target was outside it.
  bool ClampToView();
  void ShowMarker(bool shown);
  Ref<SpriteRenderer> marker_;
};

}  // namespace zirh
