// AllyTurret: the ally side's stationary gun, placed in a map or carried by a player's tank from
// a drop ("Auto-Turret") and set down by it.
#pragma once

#include "ai/turret.h"

namespace zirh {

class AllyTurret : public Turret {
  ZIRH_COMPONENT(AllyTurret)
 public:
  Ref<Transform> canvas;       // the health bar's canvas, set up by the planting
  Ref<Transform> rangeSprite;  // the picture of the range circle
  Ref<CircleCollider2D> turretCollider;  // made solid by the planting
  // Riding on a player's tank (a drop's turret) until it is set down.
  bool carried = false;

  std::string_view UnitTag() const override;
  // The player's tank sets its carried turret down: solid, with a range of 5 shown around it and
  // its health bar upright above it, on every copy.
  void SetDown();

  void RPC_SetDown();

 protected:
  std::string_view ShotTemplate(BulletType kind) const override;
  std::optional<HeadCount::Side> CountedAs() const override { return HeadCount::Side::Ally; }
  std::string_view Remains() const override;
  void LateUpdate() override;
};

}  // namespace zirh
