// EdgeMarkerBand: where the unit markers that keep on screen stand at the view's edge in one
// frame. The band is the view's rectangle inset by the markers' margin; it stays clear of the
// screen's controls and panels (the pad, the fire buttons, the killfeed), and where markers would
// lie on one another the marker of the nearest unit stands for the rest. Built once a frame, so a
// marker's place costs the same however many markers there are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/math.h"
#include "platform/scene/world_system.h"

namespace zirh {

class EnemyIndicator;
class World;

class EdgeMarkerBand : public WorldSystem {
 public:
  enum class Placement { InSight, Hidden, Shown };
  struct Spot {
    Placement placement = Placement::InSight;
    Vec2 at;
  };

  // Where the marker of a unit at `unit` stands this frame; one that would lie under a nearer
  // unit's marker is Hidden. The band itself shows the Shown ones, and hides those that a nearer
  // unit's marker took the place of later in the frame, once the frame's markers have all asked:
  // no marker is shown and hidden again within a frame.
  Spot Place(World& world, EnemyIndicator& marker, Vec2 unit, float margin, float spacing);
  // A marker going away: the band holds it no longer.
  void Forget(const EnemyIndicator& marker);

  // Before the frame is drawn.
  void EndFrame() override;

 private:
  struct Rect {
    float x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
  };
  struct Claim {
    EnemyIndicator* marker = nullptr;
    Vec2 at;
    float distance2 = 0;
  };
  // One inset rectangle, cut into slots at least a marker apart, for one margin and spacing.
  struct Band {
    float margin = 0, spacing = 0;
    uint64_t layout = 0;  // the screen's layout its slots were cut for (0: none yet)
    int64_t frame = -1;   // the frame its claims are for
    float w = 0, h = 0, perimeter = 0, slotLength = 0, perSlot = 0;
    std::vector<int> nearestOpen;  // per slot: itself when open, else the nearest open one, or -1
    std::vector<Claim> claims;     // per slot: the marker shown in it this frame
  };
  // The frontmost camera's view and the controls on screen, in world units, once a frame.
  bool PrepareFrame(World& world, int64_t frame) {
    return frame == frame_ ? hasView_ : NewFrame(world, frame);
  }
  bool NewFrame(World& world, int64_t frame);
  // The screen canvases' controls and panels, into keepClearNow_.
  void FindControls(World& world, Vec2 screen);
  Band& BandFor(float margin, float spacing);
  void Build(Band& band) const;
  // Between a point on the band's rectangle (relative to the eye) and its distance along it.
  float Along(const Band& band, Vec2 p, bool upright) const;
  Vec2 PointAt(const Band& band, float s) const;

  int64_t frame_ = -1;
  bool toShow_ = false;  // this frame's places are not yet shown
  bool hasView_ = false;
  Vec2 eye_;
  float halfW_ = 0, halfH_ = 0;
  // The view's size and the controls to keep clear of, about the eye; the slots cut for them stand
  // while a frame finds the same, so a still screen is not cut again each frame.
  std::vector<Rect> keepClear_, keepClearNow_;
  uint64_t layout_ = 0;
  std::vector<Band> bands_;
  std::vector<EnemyIndicator*> shown_, shownNow_;  // drawn since the last frame, and from this one
};

}  // namespace zirh
