// AreaBlast: the blast of a rocket or an atom bomb, which damages every enemy tank and every enemy
// turret that is not a boss within a radius, and names each unit it kills.
#pragma once

#include <functional>

#include "platform/scene/math.h"

namespace zirh {

class Munition;

// Damages each solid enemy collider in the circle (a unit once per collider) with the munition's
// damage and leaves a large explosion on it. onKill hears of each unit this blast brought to 0,
// with whether it was a turret; a unit already dead before the blast is not a kill again.
void AreaBlast(Munition& munition, Vec2 centre, float radius, const std::function<void(bool turret)>& onKill);

}  // namespace zirh
