// The vehicles in a room: the owner's copy flies, fires and drops bombs; the other machine sees it
// move and neither steers nor fires its copy. On screen, a ride shows one nametag and one bar.
#include <algorithm>
#include <cstdlib>

#include "ai/enemy_tank.h"
#include "multi/multi_fixture.h"
#include "platform/input/input.h"
#include "platform/net/room_service.h"
#include "platform/render/camera.h"
#include "platform/render/presentation_fixture.h"
#include "platform/widgets/text.h"
#include "player/drop_controller.h"
#include "player/gamepad.h"
#include "player/player_controller.h"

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

namespace zirh::test {
namespace drop_controller_test {

// A ride on a real map, drawn on the reference window: the player's tank takes a space ship from a
// crate just ahead of it, and the camera follows the ship. With ZIRH_SCREENSHOT_DIR set, each
// moment checked is written there as ride-<moment>.png.
struct RideDisplayTest : PresentationFixture {
  PlayerController* tank = nullptr;
  Gamepad* pad = nullptr;
  void SetUp() override {
    MakeWorld();
    OpenWindow(1280, 720);
    auto& room = RoomService::Of(*world);
    room.SetOfflineMode(true);
    room.CreateRoom("offline");
    world->LoadSceneNow("War");
    for (int i = 0; i < 30 && !tank; ++i) {
      Frame();
      for (GameObject* root : world->RootObjects())
        if (auto* found = root->GetComponentInChildren<PlayerController>()) tank = found;
    }
    pad = Gamepad::Instance(*world);
    ASSERT_TRUE(tank && pad);
    tank->drops = {"Space Ship"};
    tank->dropCount = 1;
    for (float& t : tank->dropTimes) t = 3;
  }
  void Shot(const std::string& moment) {
    if (const char* dir = std::getenv("ZIRH_SCREENSHOT_DIR")) {
      std::string error;
      EXPECT_TRUE(window.SaveScreenshot(std::string(dir) + "/ride-" + moment + ".png", error)) << error;
    }
  }
  // The bars stacked in a column above the middle of the screen, where the followed unit is: runs
  // of strongly coloured pixels (the fills), the ground and the bars' dark frames between. The
  // column is near the bars' left end, which a running-down time bar keeps filled longest.
  int BarsAboveMiddle() {
    int bars = 0;
    bool inBar = false;
    for (int y = 270; y < 345; ++y) {
      Color c = window.ReadPixel(618, y);
      const bool fill = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.35f;
      bars += fill && !inBar;
      inBar = fill;
    }
    return bars;
  }
  // Rows above the middle with the white of a nametag's letters in them, and in how many bands
  // (a gap of a few rows, as under the letters' bodies above a descender, stays one band).
  std::pair<int, int> NametagRows() {
    int rows = 0, bands = 0, last = -100;
    for (int y = 260; y < 345; ++y) {
      int letters = 0;
      for (int x = 590; x < 690; ++x) {
        Color c = window.ReadPixel(x, y);
        letters += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
      }
      if (!letters) continue;
      ++rows;
      bands += y - last > 3;
      last = y;
    }
    return {rows, bands};
  }
};

TEST_F(RideDisplayTest, OneReadableNametagAndBarAtTheStartDuringAndAtTheEndOfARide) {
  Frame();
  Shot("before");
  const auto [tankRows, tankBands] = NametagRows();
  ASSERT_EQ(tankBands, 1) << "the tank's own nametag, before the ride";
  const Vec3 ahead = tank->transform().position() + tank->transform().up() * 1.2f;
  RoomService::Of(*world).Instantiate("Drop", ahead, 0);
  pad->Up();
  for (int i = 0; i < 60 && !tank->isDrop; ++i) Frame();
  ASSERT_TRUE(tank->isDrop) << "no ride";
  auto* vehicle = tank->drop->GetComponent<DropController>();
  struct Moment {
    const char* name;
    int frames;  // drawn before the look
    bool fly;    // the ship flies up and away from the tank meanwhile
  } moments[] = {{"start", 0, false}, {"start-settled", 20, false}, {"during", 40, true}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    if (m.fly) pad->Up();
    for (int i = 0; i < m.frames; ++i) Frame();
    pad->Reset();
    Shot(m.name);
    const auto [rows, bands] = NametagRows();
    EXPECT_EQ(bands, 1) << "one nametag above the ship";
    EXPECT_LE(rows, tankRows + 1) << "no second name drawn a little off the first";
    EXPECT_EQ(BarsAboveMiddle(), 1) << "the ship's time bar alone";
  }
  EXPECT_EQ(vehicle->nametagText->text, tank->nametagText->text);
  Ref<GameObject> ship(&vehicle->gameObject());
  for (int i = 0; i < 200 && ship; ++i) Frame();
  ASSERT_FALSE(ship) << "the ride ends with its time";
  Frame();
  Shot("end");
  EXPECT_EQ(NametagRows().second, 1) << "the tank's own nametag is back";
}

}  // namespace drop_controller_test
}  // namespace zirh::test
