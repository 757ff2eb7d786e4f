// The shell's hit.
#include "combat/projectile.h"

#include "combat/shell_hit.h"
#include "platform/net/room_service.h"
#include "platform/physics/collision_2d.h"
#include "platform/scene/type_builder.h"

namespace zirh {

void Projectile::Describe(TypeBuilder<Projectile>&) {}
ZIRH_REGISTER_COMPONENT(Projectile, ShellMunition)

void Bullet::Describe(TypeBuilder<Bullet>&) {}
ZIRH_REGISTER_COMPONENT(Bullet, Projectile)

void Projectile::OnCollisionEnter(const Collision2D& collision) {
  if (resolved_ || IsLauncher(collision.gameObject())) return;
  resolved_ = true;
  if (!FiredHere()) return Vanish();
  hit = ShellHit(*this, HitRules()).Resolve(collision.gameObject());

  RoomService& room = RoomService::Of(world());
  if (hit) SpawnExplosion(transform().position());
  else room.Instantiate(std::string(Templates::ExplosionSmall), transform().position(), 0);
  // Kept, hidden, while the victim's machine judges the hit: the kill is settled on its answer.
  RemoveAfterHit();
}

}  // namespace zirh
