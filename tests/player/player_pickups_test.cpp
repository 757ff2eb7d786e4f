// The player's tank and what it touches: health pick-ups and mines (once each, removed through the
// machine allowed to), bushes, drop crates and their timed weapons and vehicles.
#include <cmath>

#include "ai/ally_turret.h"
#include "ai/land.h"
#include "combat/health_bar.h"
#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/graphic.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/selectable.h"
#include "player/drop_controller.h"
#include "player/gamepad.h"
#include "player/player_controller.h"

namespace zirh::test {

namespace {

int CountSpawns(const std::vector<nlohmann::json>& trace, const std::string& templateName) {
  int n = 0;
  for (auto& e : trace) n += e["event"] == "spawn" && e["template"] == templateName;
  return n;
}

std::vector<std::string> Offsets(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> out;
  for (auto& e : trace)
    if (e["event"] == "rpc" && e["name"] == "RPC_Offset") out.push_back(e["args"][0]);
  return out;
}

}  // namespace

struct PickupsTest : GameFixture {
  PlayerController* tank = nullptr;
  // A player's tank of its own machine at the origin, facing up, hurt by 3 of its 10.
  void SetUp() override {
    Start();
    tank = RoomService::Of(*world).Instantiate("Tank-Blue", {0, 0, 0}, 0)->GetComponent<PlayerController>();
    world->RunFor(0.1);
    tank->TakeDamage(3);
    trace.clear();
  }
  GameObject& At(const std::string& templateName, Vec2 where) {
    return *RoomService::Of(*world).Instantiate(templateName, Vec3(where), 0);
  }
  // Gives the next crate this drop, lasting the seconds.
  void NextDrop(const std::string& kind, float seconds) {
    tank->drops = {kind};
    tank->dropCount = 1;
    for (float& t : tank->dropTimes) t = seconds;
  }
  // Drives the tank forward into a crate just ahead.
  void DriveIntoCrate() {
    At("Drop", {0, 1.2f});
    tank->y = 1;
    world->RunFor(0.5);
    tank->y = 0;
  }
};

TEST_F(PickupsTest, HealthPickUpHealsOnceAndIsRemoved) {
  Ref<GameObject> health(&At("Health", {0.2f, 0}));
  world->RunFor(0.3);
  EXPECT_FLOAT_EQ(tank->currentHealth, 8) << "one heal of 1, though both of the tank's colliders touch it";
  EXPECT_FALSE(health);
  // At full health a pick-up stays on the ground.
  tank->Heal(5);
  Ref<GameObject> spare(&At("Health", {0.2f, 0}));
  world->RunFor(0.3);
  EXPECT_TRUE(spare);
  ExpectNoErrors();
}

TEST_F(PickupsTest, MineExplodesAndDamagesOnce) {
  Ref<GameObject> mine(&At("Mine", {0, 0.3f}));
  world->RunFor(0.3);
  EXPECT_FLOAT_EQ(tank->currentHealth, 4);
  EXPECT_FALSE(mine);
  EXPECT_EQ(CountSpawns(trace, "Explosion1"), 1);
  // A mine that kills names the enemy tank as the killer, with the mine's icon.
  At("Mine", {0, 0.3f});
  At("Mine", {0.1f, -0.3f});
  world->RunFor(0.3);
  bool named = false;
  for (auto& e : trace)
    named |= e["event"] == "rpc" && e["name"] == "RPC_CreateKillfeed" && e["args"][1] == "Mine" &&
             e["args"][0] == "<color=#e74c3c>Düşman Tankı</color>" && e["args"][2] == "Oyuncu";
  EXPECT_TRUE(named);
}

TEST_F(PickupsTest, BushHidesTheTankNearItsCentreAndFiringGivesItAway) {
  GameObject& bush = world->CreateObject("Bush");
  bush.tag = "Bush";
  bush.layer = world->content().NameToLayer("Bush");
  bush.transform().SetPosition({0, 0.8f, 0});
  bush.AddComponent<CircleCollider2D>().SetRadius(1);
  bush.GetComponent<CircleCollider2D>()->isTrigger = true;
  auto& sprite = bush.AddComponent<SpriteRenderer>();
  world->RunFor(0.1);
  EXPECT_NEAR(sprite.color.a, 200.0f / 255, 1e-3f) << "the hiding player sees the bush translucent";
  EXPECT_FALSE(tank->inBush) << "0.8 from its centre";
  EXPECT_EQ(Offsets(trace), std::vector<std::string>{"LeftBush"});

  tank->transform().SetPosition({0, 0.5f, 0});
  world->RunFor(0.1);
  EXPECT_TRUE(tank->inBush);
  EXPECT_TRUE(tank->IsHidden());
  EXPECT_EQ(tank->canvasOffset, Vec3{});
  EXPECT_EQ(Offsets(trace), (std::vector<std::string>{"LeftBush", "InBush"}));

  world->Service<Input>().PressKey("Space");
  world->RunFor(0.1);
  world->Service<Input>().ReleaseKey("Space");
  EXPECT_FALSE(tank->inBush) << "a shot gives the tank away";

  tank->transform().SetPosition({0, 5, 0});
  world->RunFor(0.1);
  EXPECT_EQ(sprite.color, (Color{1, 1, 1, 1}));
}

TEST_F(PickupsTest, WeaponDropsLastTheirTimeOrEndWithX) {
  NextDrop("Missile", 1);
  Ref<GameObject> crate(&At("Drop", {0, 1.2f}));
  tank->y = 1;
  world->RunFor(0.5);
  tank->y = 0;
  EXPECT_FALSE(crate) << "picked up and removed";
  EXPECT_TRUE(tank->isUsingMissiles);
  EXPECT_EQ(tank->randomDrop, "Missile");
  EXPECT_EQ(CountSpawns(trace, "DropTextMissile"), 1);
  world->Service<Input>().PressKey("Space");
  world->RunFor(0.1);
  world->Service<Input>().ReleaseKey("Space");
  EXPECT_EQ(CountSpawns(trace, "PlayerMissile"), 1) << "the drop's weapon replaces the bullet kind";
  world->RunFor(0.6);
  EXPECT_FALSE(tank->isUsingMissiles) << "ends by itself";
  EXPECT_EQ(tank->randomDrop, "");

  // A piercing drop ended early with X: the next volley is the tank's own shell.
  NextDrop("Penetrator", 30);
  DriveIntoCrate();
  ASSERT_TRUE(tank->isUsingPenetrator);
  world->Service<Input>().PressKey("X");
  world->RunFor(0.05);
  world->Service<Input>().ReleaseKey("X");
  EXPECT_FALSE(tank->isUsingPenetrator);
  trace.clear();
  world->RunFor(0.5);
  world->Service<Input>().PressKey("Space");
  world->RunFor(0.1);
  world->Service<Input>().ReleaseKey("Space");
  EXPECT_EQ(CountSpawns(trace, "PlayerBullet"), 1);
  EXPECT_EQ(CountSpawns(trace, "Penetrator"), 0);
  ExpectNoErrors();
}

// The screen rectangles of a world canvas's drawn parts, seen through the tank's camera.
std::vector<ScreenRect> DrawnParts(Canvas& canvas, const Camera& camera) {
  const Vec2 screen{1280, 720};
  canvas.Layout(screen);
  const CanvasMapping mapping = canvas.WorldMapping(camera, screen);
  std::vector<ScreenRect> parts;
  for (const UiNode& node : canvas.nodes())
    if (node.object->GetComponent<Graphic>()) parts.push_back(mapping.ToScreen(node.rect));
  return parts;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(PickupsTest, DropTextsAndACarriedTurretsBarKeepClearOfTheTanksNametagAndBars) {
  struct Case {
    std::string kind;
    std::function<Canvas*()> shown;  // what the drop shows beside the tank's own canvas
  } cases[] = {
      {"Missile", [&] { return world->Find("DropTextMissile")->GetComponent<Canvas>(); }},
      {"Penetrator", [&] { return world->Find("DropTextPenetrator")->GetComponent<Canvas>(); }},
      {"Auto Turret", [&] { return tank->drop->GetComponent<AllyTurret>()->canvas->gameObject().GetComponent<Canvas>(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.kind);
    NextDrop(c.kind, 30);
    DriveIntoCrate();
    ASSERT_EQ(tank->randomDrop, c.kind);
    Canvas* shown = c.shown();
    ASSERT_NE(shown, nullptr);
    // Where it stopped on the crate, then turned half round and driven on: the texts follow the
    // tank, the turret's bar stays upright.
    for (const char* moment : {"on the crate", "driven on"}) {
      SCOPED_TRACE(moment);
      const Camera& camera = *tank->playerCamera;
      const auto own = DrawnParts(*tank->playerCanvas->gameObject().GetComponent<Canvas>(), camera);
      const auto drop = DrawnParts(*shown, camera);
      ASSERT_GE(own.size(), 3u) << "nametag, health and reload bars";
      ASSERT_FALSE(drop.empty());
      for (const ScreenRect& d : drop)
        for (const ScreenRect& o : own)
          EXPECT_FALSE(Overlap(d, o)) << "drawn at " << d.x << "," << d.y << " over the tank's part at " << o.x << "," << o.y;
      const ScreenRect tag = own.front();
      EXPECT_LT(std::abs(drop.front().x + drop.front().w / 2 - (tag.x + tag.w / 2)), 2) << "centred on the tank";
      tank->x = 1;
      world->RunFor(0.3);
      tank->x = 0;
      tank->y = 1;
      world->RunFor(0.4);
      tank->y = 0;
      world->Frame(0.02f);
    }
    world->Service<Input>().PressKey("X");
    world->RunFor(0.05);
    world->Service<Input>().ReleaseKey("X");
    world->RunFor(1.6);  // the text goes by itself
    ASSERT_EQ(tank->randomDrop, "") << "the drop ends before the next case";
    tank->transform().SetPositionAndRotation({0, 0, 0}, 0);
    world->RunFor(0.1);
  }
}

TEST_F(PickupsTest, VehicleRideFliesFiresAndEndsWithItsTime) {
  struct Case {
    std::string kind, munition;
  } cases[] = {{"Space Ship", "PlayerBullet"}, {"War Plane", "AtomBomb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    NextDrop(c.kind, 2);
    DriveIntoCrate();
    ASSERT_TRUE(tank->isDrop);
    Ref<GameObject> vehicle(tank->drop.get());
    ASSERT_TRUE(vehicle);
    auto* controller = vehicle->GetComponent<DropController>();
    EXPECT_FLOAT_EQ(controller->healthBar->slider->maxValue, 2) << "the time bar";
    EXPECT_FALSE(tank->playerCamera->gameObject().activeSelf());
    EXPECT_TRUE(controller->playerCamera->gameObject().activeSelf());
    const Vec3 tankAt = tank->transform().position();
    const Vec3 start = vehicle->transform().position();
    controller->y = 1;  // no on-screen pad on this bare machine: the thrust it would give
    world->Service<Input>().PressKey("Space");
    world->RunFor(0.5);
    world->Service<Input>().ReleaseKey("Space");
    EXPECT_GT(Distance(vehicle->transform().position(), start), 1) << "it flies";
    EXPECT_EQ(tank->transform().position(), tankAt) << "the tank waits";
    EXPECT_GE(CountSpawns(trace, c.munition), 1);
    EXPECT_LT(controller->healthBar->slider->value, 2);
    world->RunFor(1.6);
    EXPECT_FALSE(vehicle) << "removed when its time is over";
    EXPECT_FALSE(tank->isDrop);
    EXPECT_TRUE(tank->playerCamera->gameObject().activeSelf());
    EXPECT_EQ(tank->randomDrop, "");
  }
  ExpectNoErrors();
}

// The drop-end button ("İn") is on the pad only while pressing it does something: during a missile
// or piercing drop and while a turret is carried, never during a vehicle ride, which cannot be cut
// short; pressing it ends the drop and takes it away.
struct DropEndButtonTest : PickupsTest {
  Gamepad* pad = nullptr;
  void SetUp() override {
    Start();
    pad = RoomService::Of(*world).Instantiate("Gamepad", {0, 0, 0}, 0)->GetComponent<Gamepad>();
    tank = RoomService::Of(*world).Instantiate("Tank-Blue", {0, 0, 0}, 0)->GetComponent<PlayerController>();
    world->RunFor(0.1);
  }
  bool Shown() { return pad->stopDropButton->activeInHierarchy(); }
  // Drives into a crate just ahead of the tank at x, through the pad the tank now reads.
  void Drive(float x) {
    At("Drop", {x, 1.2f});
    pad->Up();
    world->RunFor(0.5);
    pad->ResetY();
  }
};

TEST_F(DropEndButtonTest, ShownOnlyWhilePressingItEndsTheDrop) {
  ASSERT_TRUE(pad->stopDropButton);
  EXPECT_FALSE(Shown()) << "no drop";
  for (const char* kind : {"Missile", "Penetrator", "Auto Turret"}) {
    SCOPED_TRACE(kind);
    NextDrop(kind, 30);
    Drive(0);
    ASSERT_EQ(tank->randomDrop, kind);
    EXPECT_TRUE(Shown());
    pad->stopDropButton->GetComponent<Selectable>()->Press();
    world->RunFor(0.05);
    EXPECT_EQ(tank->randomDrop, "") << "the button ends it";
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(pad->isStopDrop) << "a hidden button is not held";
    tank->transform().SetPosition({0, 0, 0});
    world->RunFor(0.1);
  }
  // Away from the turret just set down.
  tank->transform().SetPosition({10, 0, 0});
  NextDrop("Space Ship", 1);
  Drive(10);
  ASSERT_TRUE(tank->isDrop);
  EXPECT_FALSE(Shown()) << "a ride cannot be ended early";
  world->RunFor(1);
  EXPECT_FALSE(tank->isDrop);
  EXPECT_FALSE(Shown());
}

// A guest's tank on the host's mine and health pick-up: the host removes them for every machine.
struct PickupsRoomTest : HostAndGuestFixture {
  PlayerController* tank = nullptr;
  // A guest's tank driven onto a crate that gives `kind` for `seconds`: the drop's view id, or 0.
  int GuestTakesDrop(const char* kind, float seconds) {
    tank = guest->room().Instantiate("Tank-Blue", {0, 20, 0}, 0)->GetComponent<PlayerController>();
    tank->drops = {kind};
    tank->dropCount = 1;
    for (float& t : tank->dropTimes) t = seconds;
    Step(3);
    guest->room().Instantiate("Drop", {0, 21.2f, 0}, 0);
    tank->y = 1;
    int dropId = 0;
    for (int i = 0; i < 40 && !dropId; ++i) {
      Step(1);
      if (tank->drop) dropId = tank->drop->GetComponent<NetworkView>()->ViewID();
    }
    tank->y = 0;
    return dropId;
  }
};

TEST_F(PickupsRoomTest, GuestsPickUpsAreRemovedThroughTheRoomHost) {
  const int mine = host->room().Instantiate("Mine", {0, 0.3f, 0}, 0)->GetComponent<NetworkView>()->ViewID();
  const int health = host->room().Instantiate("Health", {0, -0.3f, 0}, 0)->GetComponent<NetworkView>()->ViewID();
  Step(3);
  tank = guest->room().Instantiate("Tank-Blue", {0, 20, 0}, 0)->GetComponent<PlayerController>();
  Step(3);
  tank->TakeDamage(5);
  tank->transform().SetPosition({0, 0, 0});
  Step(20);
  for (Machine* m : {host, guest}) {
    EXPECT_EQ(m->room().Find(mine), nullptr) << m->world->name();
    EXPECT_EQ(m->room().Find(health), nullptr) << m->world->name();
  }
  EXPECT_FLOAT_EQ(tank->currentHealth, 10 - 5 - 3 + 1) << "one mine, one heal";
  const int tankId = tank->PV->ViewID();
  EXPECT_FLOAT_EQ(host->room().Find(tankId)->GetComponent<PlayerController>()->currentHealth, 3);
}

// A guest's carried turret as both machines draw it: its bar rides upright under the tank on every
// copy, not turned with the tank across its body or its bars.
TEST_F(PickupsRoomTest, ACarriedTurretsBarRidesUprightUnderItsTankOnEveryMachine) {
  const int turretId = GuestTakesDrop("Auto Turret", 5);
  ASSERT_NE(turretId, 0) << "no turret";
  const int tankId = tank->PV->ViewID();
  tank->x = 1;  // turned a quarter round or so, then on
  RunFor(0.4);
  tank->x = 0;
  tank->y = 1;
  RunFor(0.3);
  tank->y = 0;
  Step(5);
  ASSERT_GT(std::abs(std::remainder(tank->transform().rotation(), 360.0f)), 30) << "the tank turned";
  for (Machine* m : {host, guest}) {
    SCOPED_TRACE(m->world->name());
    const Vec3 at = m->room().Find(tankId)->transform().position();
    auto* turret = m->room().Find(turretId)->GetComponent<AllyTurret>();
    ASSERT_TRUE(turret && turret->canvas);
    const Vec3 bar = turret->canvas->position();
    EXPECT_NEAR(bar.x, at.x, 0.1f);
    EXPECT_NEAR(bar.y, at.y - 0.9f, 0.1f);
    EXPECT_NEAR(std::remainder(turret->canvas->rotation(), 360.0f), 0, 0.5f) << "upright";
  }
}

// A guest's ride as both machines draw it: the vehicle carries the player's name and time bar and
// the parked tank shows none of its own until the vehicle is gone, so the two never stack.
TEST_F(PickupsRoomTest, RidersTankHidesItsNameAndBarsOnEveryMachineWhileItsVehicleFlies) {
  const int vehicleId = GuestTakesDrop("Space Ship", 1);
  ASSERT_NE(vehicleId, 0) << "no ride";
  const int tankId = tank->PV->ViewID();
  Step(5);
  for (Machine* m : {host, guest}) {
    SCOPED_TRACE(m->world->name());
    auto* copy = m->room().Find(tankId)->GetComponent<PlayerController>();
    auto* vehicle = m->room().Find(vehicleId)->GetComponent<DropController>();
    EXPECT_FALSE(copy->playerCanvas->gameObject().activeSelf()) << "the tank's nametag and bars under the vehicle's";
    EXPECT_TRUE(vehicle->playerCanvas->gameObject().activeInHierarchy());
    EXPECT_EQ(vehicle->nametagText->text, copy->nametagText->text) << "the vehicle carries the player's name";
  }
  RunFor(1.2);
  for (Machine* m : {host, guest}) {
    SCOPED_TRACE(m->world->name());
    EXPECT_EQ(m->room().Find(vehicleId), nullptr);
    EXPECT_TRUE(m->room().Find(tankId)->GetComponent<PlayerController>()->playerCanvas->gameObject().activeSelf());
  }
}

// On a map: the repair land heals a hurt tank at half a health a second, spending its counter at
// the same rate, and heals no more once the counter is spent.
using RepairLandTest = GameFixture;

TEST_F(RepairLandTest, HealsAtItsRateWhileItsCounterLasts) {
  GameFixture& f = *this;
  f.Start("War");
  f.world->RunFor(1);
  PlayerController* tank = nullptr;
  for (GameObject* o : f.world->RootObjects())
    if (auto* c = o->GetComponent<PlayerController>()) tank = c;
  ASSERT_TRUE(tank && f.gm()->repairLand);
  Land& land = *f.gm()->repairLand;
  tank->TakeDamage(4);
  tank->rb->SetPosition(land.transform().position().xy());
  f.world->RunFor(4);
  EXPECT_NEAR(tank->currentHealth, 6 + 2, 0.1);
  EXPECT_NEAR(land.effectCount, 100 - 2, 0.1);
  land.effectCount = 0;
  f.world->RunFor(2);
  EXPECT_NEAR(tank->currentHealth, 8, 0.1);
}

}  // namespace zirh::test
