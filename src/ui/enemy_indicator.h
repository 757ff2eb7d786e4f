// EnemyIndicator: a marker that follows a unit without taking its rotation or scale. One that
// keeps on screen stands at the edge of the view while its unit is out of sight, clear of the
// screen's controls and of other markers, and hides while the unit itself can be seen.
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
  // World units between two markers' centres at the edge: about a marker's width. Nearer than
  // this, the marker of the nearer unit stands for the other.
  float edgeSpacing = 0.6f;

 protected:
  void OnFirstFrame() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void Prefetch(FrameHook hook) const override;

 private:
  friend class EdgeMarkerBand;  // shows the markers that hold their places at the frame's end
  void ShowMarker(bool shown);
  // On the marker's own object, so it lives as long as this component. Plain rather than a Ref,
  // whose 16 more bytes moved the component into a size class shared with other hot ones.
  SpriteRenderer* marker_ = nullptr;
};

}  // namespace zirh
