// AreaBlast: the blast of a rocket or an atom bomb, which damages every enemy tank and every enemy
// turret that is not a boss within a radius, and names each unit it kills.
#pragma once

#include "platform/scene/math.h"

namespace zirh {

class ShellMunition;

// Damages each solid enemy collider in the circle (a unit once per collider) with the munition's
// damage and leaves a large explosion on it. A unit this machine owns is judged here; one another
// machine owns is judged by that machine, as a shell's hit is. The munition's SettleKill hears of
// each unit this blast brought to 0; a unit already dead before the blast is not a kill again.
void AreaBlast(ShellMunition& munition, Vec2 centre, float radius);

}  // namespace zirh
