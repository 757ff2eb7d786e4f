// The vehicles in a room: the owner's copy flies, fires and drops bombs; the other machine sees it
// move and neither steers nor fires its copy.
#include "ai/enemy_tank.h"
#include "multi/multi_fixture.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "player/drop_controller.h"

namespace zirh::test {

struct DropControllerRoomTest : HostAndGuestFixture {};

TEST_F(DropControllerRoomTest, OwnersPlaneFliesAndBombsOnceTheOtherMachineOnlySeesIt) {
  auto* enemy = host->room().Instantiate("Lvl 1 Enemy", {0, 8, 0}, 0)->GetComponent<EnemyTank>();
  enemy->targetTags.clear();
  enemy->canPlaceMine = false;
  enemy->maxHealth = 10;
  const int enemyId = enemy->PV->ViewID();
  GameObject* plane = guest->room().Instantiate("War-Plane", {0, 0, 0}, 0);
  const int planeId = plane->GetComponent<NetworkView>()->ViewID();
  Step(5);
  auto* copy = host->room().Find(planeId)->GetComponent<DropController>();
  ASSERT_FALSE(copy->PV->IsMine());
  EXPECT_FALSE(copy->playerCamera->gameObject().activeSelf()) << "only the owner's camera shows";
  host->world->Service<Input>().PressKey("Space");  // the host's key does not reach the guest's plane
  guest->world->Service<Input>().PressKey("Space");
  Step(10);
  guest->world->Service<Input>().ReleaseKey("Space");
  host->world->Service<Input>().ReleaseKey("Space");
  RunFor(2.5);
  EXPECT_GT(plane->transform().position().y, 2) << "the plane flies on by itself";
  EXPECT_NEAR(copy->transform().position().y, plane->transform().position().y, 1.5f) << "the host sees it, a step late";
  int byGuest = 0, byHost = 0;
  for (auto& e : hostTrace)
    if (e["event"] == "spawn" && e["template"] == "AtomBomb") (e["owner"] == copy->PV->ownerActor ? byGuest : byHost)++;
  EXPECT_EQ(byGuest, 1) << "one bomb at 0.8 a second for half a second held";
  EXPECT_EQ(byHost, 0) << "the host's copy never fires";
  for (Machine* m : {host, guest}) {
    auto* unit = m->room().Find(enemyId)->GetComponent<EnemyTank>();
    EXPECT_FLOAT_EQ(unit->maxHealth - unit->currentHealth, 3) << "one bomb of 3, dealt once: " << m->world->name();
  }
}

}  // namespace zirh::test
