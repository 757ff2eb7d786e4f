// The death camera: the killing shell names the shooter, and the destroyed tank's camera glides
// to it (at once with long frames), only on the tank's own machine.
#include "ui/death_cam.h"

#include "combat/shooter.h"
#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/render/camera.h"
#include "player/player_controller.h"

namespace zirh::test {
namespace death_cam_test {

// Kills a tank with a real shell and follows what its death camera does afterwards. The helpers
// spawn the tank, fire at it from below and measure how far the camera still is from the killer.
// The single-world tests cover the glide and its timing; the host and guest tests check that the
// camera exists just on the owner's machine and that the killer is found there when the shot was
// resolved elsewhere.
struct DeathCamTest : GameFixture {
  PlayerController* tank = nullptr;
  DeathCam* cam = nullptr;

  void SpawnTank() {
    Start();
    tank = RoomService::Of(*world).Instantiate("Tank-Blue", {0, 2, 0}, 0)->GetComponent<PlayerController>();
    world->RunFor(0.1);
    // A failed ASSERT leaves this helper alone, not the test that called it, and cam then stays
    // null.
    ASSERT_TRUE(tank->deathCam);
    cam = tank->deathCam.get();
  }
  // An enemy gun below the tank fires one shell straight up at it.
  Shooter& FireAtTank(float damage) {
    GameObject& o = world->CreateObject("EnemyGun");
    o.tag = "Enemy/Tank";
    o.transform().SetPosition({0, -1, 0});
    auto& gun = o.AddComponent<Shooter>();
    // The last argument names the unit that fired; here it is the gun itself, which the test later
    // expects as the killer.
    gun.Shoot("EnemyBullet", gun.transform(), damage, 600, 0, &gun.transform());
    return gun;
  }
  float DistanceToKiller() const {
    // Depth is left out, since the camera keeps its own z while it glides. The killer must be set
    // before this is called.
    Vec3 a = cam->transform().position(), b = cam->killer->position();
    return std::hypot(a.x - b.x, a.y - b.y);
  }
};

TEST_F(DeathCamTest, KillingShellNamesItsShooterAndTheCameraGlidesThere) {
  SpawnTank();
  FireAtTank(1);
  world->RunFor(0.3);
  EXPECT_FALSE(cam->killer) << "a hit that leaves the tank alive names nobody";
  Shooter& gun = FireAtTank(100);
  world->RunFor(0.3);
  ASSERT_TRUE(cam->killer);
  EXPECT_EQ(cam->killer.get(), &gun.transform());
  RoomService::Of(*world).Destroy(&tank->gameObject());  // as its player manager does
  world->Frame(0.02f);
  const float z = cam->transform().position().z;
  float last = DistanceToKiller();
  // Each short frame must bring the camera strictly nearer, so the glide may not be over within
  // these five frames.
  for (int i = 0; i < 5; ++i) {
    world->Frame(0.02f);
    EXPECT_LT(DistanceToKiller(), last);
    last = DistanceToKiller();
  }
  world->RunFor(2);
  EXPECT_LT(DistanceToKiller(), 1e-3f);
  EXPECT_EQ(cam->transform().position().z, z);
}

TEST_F(DeathCamTest, LongFrameJumpsToTheKillerAndALivingTankKeepsItsCamera) {
  SpawnTank();
  GameObject& killer = world->CreateObject("Killer");
  killer.transform().SetPosition({9, -4, 0});
  cam->killer = Ref<Transform>(&killer.transform());
  world->Frame(0.1f);
  // The tank at (0, 2) and the killer at (9, -4) are about 10.8 apart, so more than 5 left after a
  // long frame shows that the camera did not set off.
  EXPECT_GT(DistanceToKiller(), 5.0f) << "while the tank lives the camera stays with it";
  world->Destroy(&tank->gameObject());
  // This short frame follows the tank's removal, so the long one after it has to cover the
  // remaining way in a single step.
  world->Frame(0.02f);
  world->Frame(0.1f);
  EXPECT_LT(DistanceToKiller(), 1e-4f);
}

struct DeathCamRoomTest : HostAndGuestFixture {};

TEST_F(DeathCamRoomTest, AnotherMachinesCopyOfATankHasNoDeathCamera) {
  GameObject* tank = host->room().Instantiate("Tank-Blue", {0, 0, 0}, 0);
  const int id = tank->GetComponent<NetworkView>()->ViewID();
  Step(5);
  EXPECT_NE(tank->GetComponent<PlayerController>()->deathCam.get(), nullptr);
  NetworkView* copy = guest->room().Find(id);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<PlayerController>()->deathCam.get(), nullptr);
  // The whole guest world is searched too, because a camera detached from the tank would not show
  // up on the copy itself.
  for (auto* c : guest->world->RootObjects()) EXPECT_EQ(c->GetComponentInChildren<DeathCam>(true), nullptr) << c->name;
}

// The victim's machine did not fire: the host's shell resolved the hit, and its damage call tells
// the tank's own machine which unit fired.
TEST_F(DeathCamRoomTest, VictimsMachineTurnsToAShooterOfAnotherMachine) {
  GameObject* enemy = host->room().Instantiate("Lvl 1 Enemy", {6, -4, 0}, 0);
  ASSERT_NE(enemy, nullptr);
  const int enemyId = enemy->GetComponent<NetworkView>()->ViewID();
  GameObject* tank = guest->room().Instantiate("Tank-Blue", {0, 2, 0}, 0);
  Step(5);
  // A Ref turns false once its object is gone, so the checks after the hit can tell whether the
  // camera outlived the tank.
  Ref<DeathCam> cam(tank->GetComponent<PlayerController>()->deathCam.get());
  ASSERT_TRUE(cam);
  GameObject& gun = host->world->CreateObject("EnemyGun");
  gun.transform().SetPosition({0, -8, 0});
  // The gun exists in the host's world alone. The shell is credited to the networked enemy, which
  // the guest can look up by its view id.
  gun.AddComponent<Shooter>().Shoot("EnemyBullet", gun.transform(), 1000, 600, 0, &enemy->transform());
  Step(15);
  NetworkView* enemyOnGuest = guest->room().Find(enemyId);
  ASSERT_NE(enemyOnGuest, nullptr);
  ASSERT_TRUE(cam);
  ASSERT_TRUE(cam->killer) << "the guest's tank died without a killer";
  // Each machine has its own objects, so the killer must be the guest's copy of the enemy, not the
  // host's transform.
  EXPECT_EQ(cam->killer.get(), &enemyOnGuest->transform());
}

}  // namespace death_cam_test
}  // namespace zirh::test
