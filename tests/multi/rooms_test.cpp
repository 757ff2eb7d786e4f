// Several machines in rooms: remote calls, damage and ownership, spawn data, late joiners, host
// hand-over, leaving players, refusals.
#include "multi/multi_fixture.h"

#include "ai/ally_tank.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"
#include "player/player_manager.h"

namespace zirh::test {

using RoomsTest = MultiFixture;

TEST_F(RoomsTest, CallToAllRunsOnTheSenderAtOnceAndOnOthersLaterInOrder) {
  Machine& a = Host("Oda", "SampleScene");
  Machine& b = Guest("Misafir");
  Step(3);
  ASSERT_EQ(b.world->activeSceneName(), "SampleScene");
  for (int i = 0; i < 3; ++i) a.gm()->UpdateEnemyCount(i + 1);
  EXPECT_EQ(a.gm()->enemyCount, 6);  // inside the calls
  EXPECT_EQ(b.gm()->enemyCount, 0);
  b.gm()->UpdateAllyCount(1);
  Step(5);
  EXPECT_EQ(b.gm()->enemyCount, 6);
  EXPECT_EQ(a.gm()->allyCount, 1);
  EXPECT_EQ(b.gm()->enemyCountText->text, "1 vs 6");
  EXPECT_EQ(a.gm()->enemyCountText->text, "1 vs 6");
}

TEST_F(RoomsTest, EachTankFindsItsManagerOnEveryMachine) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  int actorA = a.room().localActor(), actorB = b.room().localActor();
  for (Machine* m : {&a, &b}) {
    for (int actor : {actorA, actorB}) {
      auto* tank = m->Find<PlayerController>(actor);
      ASSERT_NE(tank, nullptr) << m->world->name() << " lacks the tank of " << actor;
      ASSERT_TRUE(tank->playerManager);
      EXPECT_EQ(tank->playerManager->PV->ownerActor, actor);
    }
  }
  // A copy owned elsewhere shows the tank without camera, reload bar or bot indicator.
  auto* remote = a.Find<PlayerController>(actorB);
  EXPECT_FALSE(remote->playerCamera);
  EXPECT_FALSE(remote->reloadBar);
  EXPECT_FALSE(remote->botIndicator);
  EXPECT_EQ(remote->nametagText->text, "Misafir");
  auto* own = a.Find<PlayerController>(actorA);
  EXPECT_TRUE(own->playerCamera && own->reloadBar && own->botIndicator);
}

TEST_F(RoomsTest, OnlyTheOwnerDecidesDeathOnce) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  int actorB = b.room().localActor();
  auto* copyOnA = a.Find<PlayerController>(actorB);
  ASSERT_NE(copyOnA, nullptr);
  float health = copyOnA->maxHealth;
  // Counts made before a machine joined never reach it, so compare each machine with itself.
  int alliesOnA = a.gm()->allyCount, alliesOnB = b.gm()->allyCount;
  copyOnA->TakeDamage(health);
  copyOnA->TakeDamage(health);
  EXPECT_FLOAT_EQ(copyOnA->currentHealth, -health);  // a copy owned elsewhere keeps subtracting
  RunFor(0.5);
  // B's own copy died once: its tank, then its bot left without it, each counted out once by
  // itself, on every machine.
  EXPECT_EQ(b.gm()->allyCount, alliesOnB - 2);
  EXPECT_EQ(a.gm()->allyCount, alliesOnA - 2);
  EXPECT_EQ(a.gm()->allyCount, static_cast<int>(a.FindAll<PlayerController>().size() + a.FindAll<AllyTank>().size()));
  EXPECT_TRUE(b.gm()->dieText->activeSelf());
  EXPECT_FALSE(a.gm()->dieText->activeSelf());
  EXPECT_EQ(a.Find<PlayerController>(actorB), nullptr);  // removed on every machine
  RunFor(10.2);
  EXPECT_NE(a.Find<PlayerController>(actorB), nullptr);  // and back 10 seconds later, with one bot
  EXPECT_EQ(a.gm()->allyCount, alliesOnA);
  int bots = 0;
  for (AllyTank* ally : a.FindAll<AllyTank>()) bots += ally->isBot;
  EXPECT_EQ(bots, 2);  // one for each player: the old one left with its tank
}

TEST_F(RoomsTest, CopiesFollowTheOwnersMovesWithoutPhysicsOfTheirOwn) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  int actorA = a.room().localActor();
  auto* own = a.Find<PlayerController>(actorA);
  auto* copy = b.Find<PlayerController>(actorA);
  ASSERT_TRUE(own && copy);
  EXPECT_EQ(copy->GetComponent<Rigidbody2D>()->bodyType, RigidbodyType2D::Kinematic);
  EXPECT_EQ(own->GetComponent<Rigidbody2D>()->bodyType, RigidbodyType2D::Dynamic);
  own->transform().SetPositionAndRotation({-10, -5, 0}, 45);
  RunFor(1);
  EXPECT_LT(Distance(copy->transform().position(), own->transform().position()), 0.05f);
  EXPECT_NEAR(copy->transform().rotation(), 45, 0.5);
}

TEST_F(RoomsTest, EveryCopyKeepsTheNametagAndBarsUprightAboveTheTank) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  // The bots would stand beside the tanks with bars of their own.
  for (Machine* m : {&a, &b})
    for (AllyTank* bot : m->FindAll<AllyTank>())
      if (bot->isBot && bot->GetComponent<NetworkView>()->IsMine()) m->room().Destroy(&bot->gameObject());
  auto* own = a.Find<PlayerController>(a.room().localActor());
  auto* copy = b.Find<PlayerController>(a.room().localActor());
  auto* guestTank = b.Find<PlayerController>(b.room().localActor());
  ASSERT_TRUE(own && copy && guestTank && guestTank->playerCamera);
  // The host's tank faces down beside the guest's, which the guest's camera follows.
  guestTank->transform().SetPositionAndRotation({0, -15, 0}, 0);
  own->transform().SetPositionAndRotation({4, -15, 0}, 180);
  RunFor(1);
  ASSERT_NEAR(copy->transform().rotation(), 180, 1);
  EXPECT_EQ(copy->playerCanvas->rotation(), 0);
  EXPECT_GT(copy->playerCanvas->position().y, copy->transform().position().y + 0.5f);

  // On the guest's screen the copy's health bar is above the copy.
  Window window;
  WindowOptions o;
  o.headless = true;
  std::string error;
  ASSERT_TRUE(window.Open(o, error)) << error;
  Renderer::Of(*b.world).SetTarget(&window);
  if (b.gm()->MissionPopUp) b.gm()->MissionPopUp->SetActive(false);  // the announcement would cover the bar
  Step(1);
  const Vec2 screen = window.size();
  const Vec2 at = guestTank->playerCamera->WorldToScreen(copy->transform().position(), screen);
  int bar = 0;
  float sumY = 0;
  for (int y = static_cast<int>(at.y) - 100; y < at.y + 100; ++y)
    for (int x = static_cast<int>(at.x) - 60; x < at.x + 60; ++x) {
      Color c = window.ReadPixel(x, y);
      if (std::abs(c.r - 0x2e / 255.0f) < 0.05f && std::abs(c.g - 0xcc / 255.0f) < 0.05f && std::abs(c.b - 0x71 / 255.0f) < 0.05f)
        ++bar, sumY += static_cast<float>(y);
    }
  ASSERT_GT(bar, 20) << "no health bar near the copy";
  EXPECT_LT(sumY / bar, at.y - 20) << "the bar is not above the tank";
  Renderer::Of(*b.world).SetTarget(nullptr);
}

TEST_F(RoomsTest, LaterJoinerLoadsTheRoomsSceneAndSeesExistingSpawns) {
  Machine& a = Host("Oda", "War");
  RunFor(1);
  Machine& c = Guest("Geç Gelen");
  Step(5);
  EXPECT_EQ(c.world->activeSceneName(), "War");
  EXPECT_NE(c.Find<PlayerController>(a.room().localActor()), nullptr);
  EXPECT_EQ(c.FindAll<PlayerManager>().size(), 2u);
}

TEST_F(RoomsTest, HostLeavesAndSceneObjectsPassToTheNextPlayer) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  Machine& c = Guest("Üçüncü");
  RunFor(1);
  int actorA = a.room().localActor();
  EXPECT_FALSE(b.gm()->PV->IsMine());
  a.room().LeaveRoom();
  RunFor(0.5);
  EXPECT_TRUE(b.room().IsMasterClient());
  EXPECT_TRUE(b.gm()->PV->IsMine());
  EXPECT_FALSE(c.gm()->PV->IsMine());
  EXPECT_TRUE(c.notes.Saw("host " + std::to_string(b.room().localActor())));
  // The leaver's tank and manager are gone everywhere; the others' stay.
  EXPECT_EQ(b.Find<PlayerController>(actorA), nullptr);
  EXPECT_EQ(c.Find<PlayerController>(actorA), nullptr);
  EXPECT_NE(c.Find<PlayerController>(b.room().localActor()), nullptr);
}

TEST_F(RoomsTest, CrashedPlayerTimesOutAndLosesItsTank) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  int actorB = b.room().localActor();
  Remove(b);
  RunFor(7);
  EXPECT_EQ(a.Find<PlayerController>(actorB), nullptr);
  EXPECT_TRUE(a.notes.Saw("left " + std::to_string(actorB)));
}

TEST_F(RoomsTest, ClosedRoomRefusesAJoin) {
  Machine& a = Host("Oda");
  a.room().SetRoomOpen(false);
  Step(3);
  Machine& b = Guest("Misafir");
  EXPECT_TRUE(b.notes.Saw("join failed"));
  EXPECT_EQ(b.notes.joinFailedCode, static_cast<int>(RoomErrorCode::RoomClosed));
  EXPECT_FALSE(b.room().InRoom());
}

TEST_F(RoomsTest, HostWaitsForPlayersOnlyWhileItsOpenRoomCanStillFill) {
  auto waiting = [](Machine& m) {
    const Ref<GameObject>& text = m.gm()->waitingForPlayers;
    return text && text->activeInHierarchy();
  };
  Machine& a = Host("Oda", "War");
  RunFor(0.5);
  ASSERT_TRUE(a.gm()->waitingForPlayers);
  EXPECT_TRUE(waiting(a)) << "alone in an open room";
  Machine& b = Guest("Misafir");
  Step(5);
  EXPECT_FALSE(waiting(a));
  EXPECT_FALSE(waiting(b)) << "only the host waits";
  b.room().LeaveRoom();
  RunFor(0.5);
  EXPECT_TRUE(waiting(a)) << "alone again";

  // Started alone: the room was closed before the map, so nobody can come.
  Machine& c = Host("Tek");
  c.room().SetRoomOpen(false);
  EXPECT_FALSE(c.room().roomIsOpen()) << "the host's own closing holds at once";
  c.room().LoadLevel("War");
  RunFor(0.5);
  ASSERT_EQ(c.world->activeSceneName(), "War");
  EXPECT_FALSE(waiting(c));
}

struct FullServerTest : MultiFixture {
  FullServerTest() : MultiFixture(1) {}
};

TEST_F(FullServerTest, FullServerRefusesWithItsCause) {
  AddMachine("Birinci");
  Machine& second = AddMachine("İkinci");
  EXPECT_TRUE(second.notes.Saw("disconnected"));
  EXPECT_EQ(second.notes.cause, DisconnectCause::MaxCcuReached);
}

}  // namespace zirh::test

namespace zirh::test {

TEST_F(RoomsTest, EachBotObeysTheOrderChosenOnItsOwnersMachine) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  a.gm()->botText = std::string(BotOrders::Stay);
  b.gm()->botText = std::string(BotOrders::Search);
  RunFor(0.2);
  for (Machine* m : {&a, &b}) {
    int bots = 0;
    for (AllyTank* ally : m->FindAll<AllyTank>()) {
      if (!ally->isBot) continue;
      ++bots;
      if (!ally->IsOwned()) continue;
      // The copy that steers is the owner's, and it reads that machine's choice.
      EXPECT_EQ(ally->newBotCmd, m == &a ? BotOrders::Stay : BotOrders::Search) << m->world->name();
    }
    EXPECT_EQ(bots, 2) << m->world->name();
  }
  // Counted once each on every machine that saw them start: the host saw both.
  EXPECT_EQ(a.gm()->allyCount,
            static_cast<int>(a.FindAll<PlayerController>().size() + a.FindAll<AllyTank>().size()));
}

}  // namespace zirh::test
