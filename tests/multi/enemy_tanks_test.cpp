// Enemy tanks in a room: the owner alone decides death and counts, and every copy of a summoner
// summons tanks of its own machine.
#include "multi/multi_fixture.h"

#include <set>

#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "platform/physics/rigidbody_2d.h"
#include "player/player_controller.h"

namespace zirh::test {

using EnemyTanksTest = MultiFixture;

TEST_F(EnemyTanksTest, DamageFromAnyMachineKillsOnTheOwnerOnce) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& guest = Guest("Misafir");
  Step(3);
  ASSERT_NE(RoomService::Of(*host.world).Instantiate("Lvl 1 Enemy", {2, 0, 0}, 0), nullptr);
  Step(5);
  auto* copy = guest.Find<EnemyTank>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsOwned());
  EXPECT_EQ(host.gm()->enemyCount, 1);
  EXPECT_EQ(guest.gm()->enemyCount, 1);  // counted by the owner only, on every machine

  copy->TakeDamage(copy->maxHealth);
  copy->TakeDamage(copy->maxHealth);
  EXPECT_FLOAT_EQ(copy->currentHealth, -copy->maxHealth);  // a copy owned elsewhere keeps subtracting
  EXPECT_NE(guest.Find<EnemyTank>(), nullptr);              // and decides nothing
  Step(5);
  EXPECT_EQ(host.gm()->enemyCount, 0);
  EXPECT_EQ(guest.gm()->enemyCount, 0);
  for (Machine* m : {&host, &guest}) {
    EXPECT_EQ(m->Find<EnemyTank>(), nullptr) << m->world->name();
    bool pickUp = false;
    for (GameObject* o : m->world->RootObjects()) pickUp |= o->name == "Health";
    EXPECT_TRUE(pickUp) << m->world->name();
  }
}

TEST_F(EnemyTanksTest, MapTanksBelongToTheHostWhichAloneCountsAndScans) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& guest = Guest("Misafir");
  Step(3);
  host.room().LoadLevel("War");
  RunFor(1);
  ASSERT_EQ(guest.world->activeSceneName(), "War");
  const size_t placed = host.FindAll<EnemyTank>().size();
  ASSERT_GT(placed, 0u);
  const size_t turrets = host.FindAll<EnemyTurret>().size();
  for (Machine* m : {&host, &guest}) {
    EXPECT_EQ(m->gm()->enemyCount, static_cast<int>(placed + turrets)) << m->world->name();
    EXPECT_EQ(m->FindAll<EnemyTank>().size(), placed) << m->world->name();
  }
  for (EnemyTank* copy : guest.FindAll<EnemyTank>()) {
    EXPECT_FALSE(copy->IsOwned());
    EXPECT_TRUE(copy->PV->isSceneObject());
  }
  // The guest's tank drives up to a map tank: only the host's copy lists it.
  auto* seen = guest.FindAll<EnemyTank>().front();
  int viewId = seen->PV->viewId;
  auto* onHost = host.room().Find(viewId)->GetComponent<EnemyTank>();
  auto* guestTank = guest.Find<PlayerController>(guest.room().localActor());
  ASSERT_NE(guestTank, nullptr);
  guestTank->rb->SetPosition(onHost->transform().position().xy() + Vec2{0, 4});
  RunFor(1.5);
  EXPECT_FALSE(onHost->targets.empty());
  EXPECT_TRUE(seen->targets.empty());
}

TEST_F(EnemyTanksTest, OnlyTheSummonersOwnerSummons) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& second = Guest("İkinci");
  Machine& third = Guest("Üçüncü");
  Step(3);
  ASSERT_NE(RoomService::Of(*host.world).Instantiate("Boss Enemy", {}, 0), nullptr);
  RunFor(20.5);  // one summon interval of the template
  // One tank per interval whatever the number of players, owned where the boss is.
  for (Machine* m : {&host, &second, &third}) {
    EXPECT_EQ(m->FindAll<EnemyTank>().size(), 2u) << m->world->name();
    EXPECT_EQ(m->gm()->enemyCount, 2) << m->world->name();
  }
  for (EnemyTank* tank : second.FindAll<EnemyTank>()) EXPECT_EQ(tank->PV->ownerActor, host.room().localActor());
}

TEST_F(EnemyTanksTest, TheNewHostsCopiesScanAndFireAfterTheHostLeaves) {
  Machine& host = Host("Oda", "SampleScene");
  Machine& guest = Guest("Misafir");
  Step(3);
  host.room().LoadLevel("War");
  RunFor(1);
  host.room().LeaveRoom();
  RunFor(0.5);
  ASSERT_TRUE(guest.room().IsMasterClient());
  auto* map = guest.FindAll<EnemyTank>().front();
  ASSERT_TRUE(map->IsOwned());
  auto* guestTank = guest.Find<PlayerController>(guest.room().localActor());
  ASSERT_NE(guestTank, nullptr);
  guestTank->rb->SetPosition(map->transform().position().xy() + Vec2{0, 4});
  RunFor(1.5);
  EXPECT_FALSE(map->targets.empty());
}

}  // namespace zirh::test
