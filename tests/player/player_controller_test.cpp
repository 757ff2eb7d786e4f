// The player's tank: set-up by kind, map and mode; driving, the camera, the floating canvas,
// emotes and the mission announcement; firing, the magazine and reload.
#include "player/player_controller.h"

#include <algorithm>
#include <cmath>

#include "ai/ally_tank.h"
#include "combat/health_bar.h"
#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/sprite_library.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "player/gamepad.h"
#include "player/player_manager.h"
#include "ui/sound_manager.h"

namespace zirh::test {

// The helpers look the tank and pad up anew at each call, and trace gathers spawns until a test
// clears it. A tank pointer kept in a test is good for one life; after a death or another Start,
// ask Tank() again.
struct PlayerControllerTest : GameFixture {
  // Looks at root objects alone and takes the first that carries a PlayerController. It gives null
  // while the tank is dead and waiting to respawn, so callers that run through a death must test
  // for it.
  PlayerController* Tank() {
    for (GameObject* o : world->RootObjects())
      if (auto* pc = o->GetComponent<PlayerController>()) return pc;
    return nullptr;
  }
  Gamepad* pad() { return Gamepad::Instance(*world); }
  // A started War match with the tank past its first frame.
  PlayerController* Drive(const std::string& tank = {}) {
    Start("War", 1, tank);
    // The 0.2 seconds carry the match past the tank's set-up frames, so tests begin with its bot,
    // camera and canvas in place.
    world->RunFor(0.2);
    return Tank();
  }
  // Needs a living tank: the result of Tank() is used without a null test.
  Vec3 CameraPosition() { return Tank()->playerCameraTransform->position(); }
  // The munitions spawned since the trace was last cleared, by template, in order.
  std::vector<std::string> Launched() {
    // Whole names are compared, so a PlayerMissile is not taken for a Missile as well. Spawns of
    // other templates, such as tracks or tanks, are passed over, and an empty list means that
    // nothing was fired.
    std::vector<std::string> out;
    for (auto& e : Spawns()) {
      std::string name = e["template"];
      for (const char* m : {"PlayerBullet", "AllyBullet", "PlayerMissile", "Missile", "Penetrator"})
        if (name == m) out.push_back(name);
    }
    return out;
  }
  // The bar counts in seconds of reload, not in shots: a full one stands at reloadTime and an
  // empty one at 0.
  float Bar() { return Tank()->reloadBar->value; }
};

TEST_F(PlayerControllerTest, OwnedTankStartsFullWithNametagCameraAndBot) {
  Start("War");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  ASSERT_NE(tank, nullptr);
  EXPECT_FLOAT_EQ(tank->currentHealth, tank->maxHealth);
  EXPECT_EQ(tank->currentAmmo, tank->magazineSize);
  EXPECT_EQ(tank->nametagText->text, "Oyuncu");
  EXPECT_TRUE(tank->playerCamera);
  EXPECT_EQ(tank->playerCamera->transform().parent(), nullptr);  // follows the tank by itself
  EXPECT_TRUE(tank->myBot);
  EXPECT_EQ(tank->botIndicatorTarget.get(), &tank->myBot->transform());
  EXPECT_TRUE(tank->playerManager);
  EXPECT_FALSE(gm()->mainCam->activeSelf());
  // The tank and its bot counted themselves in, beside the map's own allies.
  int allies = 0;
  // The || gives 0 or 1 for each object, so one object adds at most one to the sum. The bot is a
  // root object with an AllyTank and is counted that way.
  for (GameObject* o : world->RootObjects()) allies += o->GetComponent<PlayerController>() || o->GetComponent<AllyTank>();
  EXPECT_EQ(gm()->allyCount, allies);
  EXPECT_TRUE(tank->myBot->GetComponent<AllyTank>()->isBot);
}

// The bot starts beside its tank's left side, a little behind: the first volley, fired straight
// ahead or with a turn either way as a player does to leave the base, passes it by.
TEST_F(PlayerControllerTest, TheFirstVolleysMissTheBotBesideTheTank) {
  struct Case {
    const char* map;
    const char* turn;  // held for the first half second, or none
  };
  // A null turn means straight ahead, so it must be tested before it is printed or given to
  // PressKey.
  for (const Case c : {Case{"Defend", nullptr}, Case{"Defend", "Right"}, Case{"Defend", "Left"}, Case{"War", "Right"},
                       Case{"Boss", nullptr}}) {
    SCOPED_TRACE(std::string(c.map) + " " + (c.turn ? c.turn : "straight"));
    Start(c.map);
    world->RunFor(0.1);
    PlayerController* tank = Tank();
    ASSERT_TRUE(tank && tank->myBot);
    auto* bot = tank->myBot->GetComponent<AllyTank>();
    // The dot product with the tank's up vector measures how far ahead the bot is. With up (0, 1)
    // and an offset of (-1, -0.5) it is -0.5, so the bot is behind; the distance to the side does
    // not enter into it.
    const Vec3 offset = bot->transform().position() - tank->transform().position();
    EXPECT_LT(offset.x * tank->transform().up().x + offset.y * tank->transform().up().y, 0) << "behind the tank";
    Input& input = world->Service<Input>();
    // Fire is held for 0.5 + 2.5 = 3 seconds, while the turn lasts for the first 0.5. The half
    // second after the release gives the last shells time to fly.
    input.PressKey("Space");
    if (c.turn) input.PressKey(c.turn);
    world->RunFor(0.5);
    if (c.turn) input.ReleaseKey(c.turn);
    world->RunFor(2.5);
    input.ReleaseKey("Space");
    world->RunFor(0.5);
    // bot is a plain pointer taken before the shooting, so myBot has to be asked first; the
    // assertion ends the test before a destroyed bot is read.
    ASSERT_TRUE(tank->myBot) << "the bot was shot down";
    EXPECT_FLOAT_EQ(bot->currentHealth, bot->maxHealth);
    // Without this count the test would also pass with a gun that never fired.
    EXPECT_GE(Launched().size(), 3u);
  }
}

namespace player_controller_test {
// A widget's rectangle on a world canvas, in world units: x, y its lower left corner.
UiRect WorldRect(const GameObject& widget) {
  // Holds for a direct child of an unturned canvas whose anchor and pivot are in the middle, as
  // neither is read. With the canvas at (5, 3), scale 0.01, size 100 by 20 and anchored position
  // (0, 40), the result is x 4.5, y 3.3, width 1, height 0.2.
  const Transform& canvas = *widget.transform().parent();
  const auto* rect = widget.GetComponent<RectTransform>();
  const Vec3 scale = canvas.lossyScale();
  const float w = rect->sizeDelta.x * scale.x, h = rect->sizeDelta.y * scale.y;
  return {canvas.position().x + rect->anchoredPosition.x * scale.x - w / 2,
          canvas.position().y + rect->anchoredPosition.y * scale.y - h / 2, w, h};
}
// The upright box around the tank's turned body.
UiRect BodyBox(const PlayerController& tank) {
  const GameObject& body = tank.transform().Find("Body")->gameObject();
  // Static, so the library is loaded at the first call and shared by the later ones; this helper
  // runs for each watched frame.
  static auto sprites = SpriteLibrary::ForContent(ZIRH_SOURCE_DIR "/content");
  const SpritePicture* picture = sprites->Find(body.GetComponent<SpriteRenderer>()->sprite.name);
  const Vec3 scale = body.transform().lossyScale();
  // Degrees to radians, as std::cos and std::sin expect.
  const float turn = body.transform().rotation() / 57.29578f;
  const float hw = picture->size.x * scale.x / 2, hh = picture->size.y * scale.y / 2;
  // Half the width and height of the box that encloses the turned rectangle. Half sizes of 1 and 2
  // turned by 30 degrees give 0.866 × 1 + 0.5 × 2 = 1.866 across and 0.5 × 1 + 0.866 × 2 = 2.232
  // up; at 90 degrees the two simply change places.
  const float w = std::abs(std::cos(turn)) * hw + std::abs(std::sin(turn)) * hh;
  const float h = std::abs(std::sin(turn)) * hw + std::abs(std::cos(turn)) * hh;
  const Vec3 at = body.transform().position();
  return {at.x - w, at.y - h, 2 * w, 2 * h};
}
// Overlapping by more than a picture's soft edge.
bool Overlap(const UiRect& a, const UiRect& b) {
  // Both axes must overlap by more than this. Spans 0 to 1 and 0.99 to 2 share 0.01 and count as
  // apart; with the second starting at 0.95 they share 0.05 and count as overlapping.
  constexpr float e = 0.02f;
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}
}  // namespace player_controller_test

// The bot starts by its tank's side with its bar off the tank's body and its bars, from the
// first frame it is drawn, at the match's start and after a respawn.
TEST_F(PlayerControllerTest, TheBotsBarLiesOffItsTanksBodyAndBars) {
  using namespace player_controller_test;
  for (const char* map : {"War", "Defend", "Boss", "BaseDefense"}) {
    SCOPED_TRACE(map);
    Start(map);
    // The first pass watches the tank the match starts with, the second the one that comes back
    // after the kill at the end of the first.
    for (int life = 0; life < 2; ++life) {
      int watched = 0;
      for (int frame = 0; frame < 60; ++frame) {
        world->Frame(0.02f);
        PlayerController* tank = Tank();
        // Frames without a tank, bot or bar are skipped, since there is nothing to compare yet.
        // The count after the loop limits this: at least 51 of the 60 frames must have been
        // checked, so at most nine may be skipped.
        if (!tank || !tank->myBot || !tank->healthBar) continue;
        const HealthBar* bar = tank->myBot->GetComponentInChildren<HealthBar>();
        ASSERT_NE(bar, nullptr);
        const UiRect botBar = WorldRect(bar->gameObject());
        EXPECT_FALSE(Overlap(botBar, BodyBox(*tank))) << "life " << life << ", frame " << frame;
        EXPECT_FALSE(Overlap(botBar, WorldRect(tank->healthBar->gameObject()))) << "life " << life << ", frame " << frame;
        EXPECT_FALSE(Overlap(botBar, WorldRect(tank->reloadBar->gameObject()))) << "life " << life << ", frame " << frame;
        ++watched;
      }
      EXPECT_GT(watched, 50) << "life " << life;
      if (life == 0) {
        // One point more than full health, so a single hit kills.
        Tank()->TakeDamage(Tank()->maxHealth + 1);
        // The new tank must be there by the tenth frame after this wait, or too few frames are
        // watched. A much longer wait would let its first frames go by unseen.
        world->RunFor(10.0);
      }
    }
  }
}

// The arrow under the tank points at the bot however the tank has turned.
TEST_F(PlayerControllerTest, BotIndicatorPointsAtTheBotWhateverTheTanksFacing) {
  PlayerController* tank = Drive();
  ASSERT_TRUE(tank->botIndicator && tank->myBot);
  for (float facing : {0.0f, -70.0f, 135.0f}) {
    SCOPED_TRACE(facing);
    // The body is turned through its rigidbody, and the frame after it lets the arrow be aimed
    // again from the new facing.
    tank->rb->SetRotation(facing);
    world->Frame(0.02f);
    const Vec3 from = tank->botIndicator->position(), to = tank->myBot->transform().position();
    const float expected = std::atan2(to.y - from.y, to.x - from.x) * 57.29578f;
    // Angles that differ by whole turns are the same direction. std::remainder brings the
    // difference into -180 to 180, so 359.8 against 0.1 counts as -0.3 and not as 359.7.
    EXPECT_NEAR(std::remainder(tank->botIndicator->rotation() - expected, 360.0f), 0, 0.5f);
  }
}

TEST_F(PlayerControllerTest, AllyKindNamesItselfAndDoublesMoney) {
  // The kind is chosen by its label with the colour tags included, while the nametag shows the
  // bare name.
  Start("War", 1, "<color=#37D052>Müttefik Tank</color>");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->nametagText->text, "Müttefik Tank");
  EXPECT_EQ(gm()->moneyMultiplier, 2);
  EXPECT_FALSE(Tank()->myBot);
}

TEST_F(PlayerControllerTest, BushesMapHasNoBotAndKeepsTheNametagAboveTheTank) {
  Start("Bushes");
  world->RunFor(0.2);
  EXPECT_FALSE(Tank()->myBot);
  EXPECT_GT(Tank()->canvasOffset.y, 0) << "the nametag sits on the tank";
  EXPECT_EQ(Tank()->canvasOffset, Tank()->canvasOffset_);
}

TEST_F(PlayerControllerTest, OfflineMissileTankFiresShellsButKeepsTheMissileDropList) {
  Start("War", 1, "", "Füze Mermi");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  EXPECT_EQ(tank->defaultBullet, "Normal Mermi");
  // Comparing whole vectors checks the order too, and dropCount has to agree with the list's
  // length.
  EXPECT_EQ(tank->drops, (std::vector<std::string>{"Space Ship", "War Plane", "Auto Turret", "Penetrator"}));
  EXPECT_EQ(tank->dropCount, 4);
}

TEST_F(PlayerControllerTest, DropListsFollowKindAndMap) {
  Start("Boss", 1, "<color=#37D052>Müttefik Tank</color>");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->drops, std::vector<std::string>{"Auto Turret"});
  // The same one-entry list for a different reason: above it was the ally kind on Boss, here it is
  // the default kind on BaseDefense. The second Start brings a new tank, so Tank() is asked again.
  Start("BaseDefense");
  world->RunFor(0.2);
  EXPECT_EQ(Tank()->drops, std::vector<std::string>{"Auto Turret"});
}

TEST_F(PlayerControllerTest, BossKindAlwaysHasHundredHealth) {
  // A copy of the content, so the template added below does not go into the object
  // ProjectContent() hands out.
  auto content = std::make_shared<Content>(*ProjectContent());
  // The data asks for 30 health, so the 100 expected below can come only from the code's rule for
  // this kind.
  content->AddTemplate("Tank-Boss", nlohmann::json::parse(
                                        R"({"template": "TankBase", "set": {"PlayerController": {"currentTank": "Boss", "maxHealth": 30}}})"));
  // A world of the test's own, apart from the fixture's. Tank(), gm() and the other helpers read
  // the fixture's world and would not see this tank.
  World w(content, 1, "boss");
  w.log().echo = false;
  RoomService::Of(w).SetOfflineMode(true);
  GameObject* tank = RoomService::Of(w).Instantiate("Tank-Boss", {}, 0);
  auto* pc = tank->GetComponent<PlayerController>();
  // The maximum is already set when Instantiate returns; the current health is checked after the
  // first frame.
  EXPECT_FLOAT_EQ(pc->maxHealth, 100);
  EXPECT_TRUE(pc->isDropVehicle);
  w.Frame(0.02f);
  EXPECT_FLOAT_EQ(pc->currentHealth, 100);
}

TEST_F(PlayerControllerTest, DeathTakesTankAndBotOffTheCountAndRespawns) {
  Start("War");
  world->RunFor(0.2);
  PlayerController* tank = Tank();
  // Taken while tank and bot both live, so it serves as the full count before the death and again
  // after the respawn.
  int allies = gm()->allyCount;
  tank->TakeDamage(tank->maxHealth + 1);
  EXPECT_EQ(gm()->allyCount, allies - 1);  // the tank at once
  world->RunFor(0.1);
  EXPECT_EQ(gm()->allyCount, allies - 2);  // its bot in its next physics step, by itself
  world->RunFor(10.2);
  // The trace is not cleared in this test, so the two spawns are the first tank and its
  // replacement. By now 0.1 + 10.2 = 10.3 seconds have passed since the death.
  EXPECT_EQ(Spawns("Tank-Blue").size(), 2u);
  EXPECT_EQ(gm()->allyCount, allies);  // the new tank brings one new bot
  EXPECT_EQ(Spawns("Ally-Bot-Blue").size(), 2u);
}

TEST_F(PlayerControllerTest, PadDrivesForwardAndTurnsClockwiseAndStopsAtOnce) {
  PlayerController* tank = Drive();
  Vec3 start = tank->transform().position();
  pad()->Up();
  world->RunFor(1);
  Vec3 moved = tank->transform().position();
  EXPECT_NEAR(moved.x, start.x, 1e-3);
  // 162 × 0.02 = 3.24 units a second, less the body's drag.
  EXPECT_GT(moved.y - start.y, 2.6f);
  EXPECT_LT(moved.y - start.y, 3.3f);
  pad()->ResetY();
  world->Frame(0.02f);  // no coasting: the next step stands still
  EXPECT_LT(tank->rb->velocity().Length(), 1e-4f);
  Vec3 stopped = tank->transform().position();
  world->RunFor(0.2);
  EXPECT_NEAR(Distance(tank->transform().position(), stopped), 0, 1e-4);

  pad()->Right();
  world->Frame(0.02f);
  // Rotation grows counter-clockwise, so a turn to the right has a negative speed and the heading
  // further down is negative too.
  EXPECT_LT(tank->rb->angularVelocity(), 0);  // clockwise
  world->RunFor(0.5);
  pad()->ResetX();
  world->Frame(0.02f);
  EXPECT_EQ(tank->rb->angularVelocity(), 0);
  float heading = tank->transform().rotation();
  EXPECT_LT(heading, -30);
  pad()->Down();  // backwards along the new facing
  Vec3 before = tank->transform().position();
  // Kept from before the drive, so the way covered is measured along the facing it began with. For
  // up (1, 0), a move of (-1.5, 0) gives -1.5, which is backwards.
  Vec3 up = tank->transform().up();
  world->RunFor(0.5);
  Vec3 d = tank->transform().position() - before;
  EXPECT_LT(d.x * up.x + d.y * up.y, -1);
}

TEST_F(PlayerControllerTest, OpenChatKeepsTheLastInputUntilItCloses) {
  PlayerController* tank = Drive();
  pad()->Up();
  world->RunFor(0.1);
  gm()->chatOpen = true;
  // The pad lets go while the chat is open. The tank does not take this in and drives on with its
  // last input until the first frame after the chat closes.
  pad()->ResetY();
  Vec3 before = tank->transform().position();
  world->RunFor(0.5);
  EXPECT_EQ(tank->y, 1);
  // At no more than 3.24 units a second, half a second covers at most 1.62, so more than 1 means
  // that it kept driving for most of the time.
  EXPECT_GT(tank->transform().position().y - before.y, 1);
  gm()->chatOpen = false;
  world->Frame(0.02f);
  EXPECT_EQ(tank->y, 0);
  EXPECT_LT(tank->rb->velocity().Length(), 1e-4f);
}

TEST_F(PlayerControllerTest, RidingTankStandsStillAndShowsNoEmote) {
  PlayerController* tank = Drive();
  tank->isDrop = true;
  pad()->Up();
  pad()->Right();
  Vec3 before = tank->transform().position();
  pad()->SetEmote("GG");
  world->RunFor(1);
  EXPECT_NEAR(Distance(tank->transform().position(), before), 0, 1e-4);
  EXPECT_FALSE(tank->emote);
  tank->isDrop = false;  // the ride ends before the emote's time: the rest of it is shown
  // Releases the pad, which was held through the ride; otherwise the tank would drive off as soon
  // as isDrop falls. The emote survives the reset.
  pad()->Reset();
  world->Frame(0.02f);
  ASSERT_TRUE(tank->emote);
  // The emote's time ran on during the ride: 1 + 0.02 + 1.6 = 2.62 seconds after SetEmote it is
  // over, though the bubble was seen for less than that.
  world->RunFor(1.6);
  EXPECT_FALSE(tank->emote);
}

TEST_F(PlayerControllerTest, EmoteBubbleIsSpawnedAboveTheTankFollowsItAndGoes) {
  PlayerController* tank = Drive();
  pad()->SetEmote("Hello");
  world->Frame(0.02f);
  ASSERT_TRUE(tank->emote);
  auto spawns = Spawns("EmoteHello");
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(tank->emote->transform().parent(), nullptr);
  pad()->Up();
  world->RunFor(1);
  // Above the tank as it drives on, over its nametag: the name would read through the bubble.
  const Vec3 bubble = tank->emote->transform().position();
  EXPECT_NEAR(bubble.x, tank->transform().position().x, 1e-4);
  Canvas& card = *tank->emote->transform().Find("Bubble")->gameObject().GetComponent<Canvas>();
  Canvas& own = *tank->playerCanvas->gameObject().GetComponent<Canvas>();
  // The nodes and their rectangles come from the layout, so both canvases are laid out at the
  // screen size that the mappings below use.
  for (Canvas* c : {&card, &own}) c->Layout({1280, 720});
  const ScreenRect cardRect = card.WorldMapping(*tank->playerCamera, {1280, 720}).ToScreen(card.rootRect());
  const auto tag = std::find_if(own.nodes().begin(), own.nodes().end(),
                                [&](const UiNode& n) { return n.object == &tank->nametagText->gameObject(); });
  ASSERT_NE(tag, own.nodes().end());
  const ScreenRect tagRect = own.WorldMapping(*tank->playerCamera, {1280, 720}).ToScreen(tag->rect);
  // Screen y grows downwards, so y + h is the bubble's lower edge and the tag's y its upper one.
  EXPECT_LE(cardRect.y + cardRect.h, tagRect.y) << "the bubble's lower edge comes down over the nametag";
  world->RunFor(1.6);
  EXPECT_FALSE(tank->emote);
  // Still one spawn after more than a hundred frames: the bubble is made once and then moved, not
  // made anew while the emote lasts.
  EXPECT_EQ(Spawns("EmoteHello").size(), 1u);
  ExpectNoErrors();
}

TEST_F(PlayerControllerTest, CanvasFloatsUprightAboveTheTurningTank) {
  PlayerController* tank = Drive();
  Vec3 offset = tank->canvasOffset;
  EXPECT_GT(offset.y, 0);
  pad()->Left();
  world->RunFor(0.5);
  EXPECT_GT(tank->transform().rotation(), 30);
  EXPECT_EQ(tank->playerCanvas->rotation(), 0);
  // The offset is added in world axes and does not turn with the tank. An offset of (0, 1) stays
  // straight above it at a heading of 40 degrees.
  EXPECT_NEAR(Distance(tank->playerCanvas->position(), tank->transform().position() + offset), 0, 1e-4);
}

TEST_F(PlayerControllerTest, SmoothCameraLagsAndCatchesUpAndAFixedOneStaysCentred) {
  PlayerController* tank = Drive();
  EXPECT_FALSE(tank->disableSmoothness);
  float z = CameraPosition().z;
  // A jump of 2 units opens a gap that can be measured; from a centred camera, the next frame
  // should close 0.6 of it.
  tank->transform().SetPosition(tank->transform().position() + Vec3{2, 0, 0});
  Vec3 camera = CameraPosition();
  Vec3 target = tank->transform().position();
  world->Frame(0.05f);  // k = 6 × 0.05 = 0.3 of the way
  EXPECT_NEAR(CameraPosition().x, camera.x + (target.x - camera.x) * 0.3f, 1e-3);
  EXPECT_EQ(CameraPosition().z, z);
  world->Frame(0.2f);  // k = 1.2, clamped to 1: onto the tank
  EXPECT_NEAR(CameraPosition().x, tank->transform().position().x, 1e-4);
  EXPECT_NEAR(CameraPosition().y, tank->transform().position().y, 1e-4);

  // With smoothing off, the camera must be placed after the tank has moved in the same frame.
  // Placed before, it would trail by up to 0.02 × 3.24 = 0.065 units, far over the tolerance.
  tank->disableSmoothness = true;
  pad()->Up();
  for (int i = 0; i < 10; ++i) {
    world->Frame(0.02f);
    Vec3 t = tank->transform().position(), c = CameraPosition();
    EXPECT_NEAR(c.x, t.x, 1e-4);
    EXPECT_NEAR(c.y, t.y, 1e-4);
    EXPECT_EQ(c.z, z);
  }
}

TEST_F(PlayerControllerTest, ShakeJoltsAndRollsTheCameraThenItStandsUpright) {
  PlayerController* tank = Drive();
  tank->disableSmoothness = true;  // the follow re-centres every frame, so each jolt is measurable
  tank->StartShake();
  EXPECT_FLOAT_EQ(tank->shakeRot, 0.75f);
  float rolled = 0;
  // Five frames are 0.1 seconds, half of the shake, so it is still running when its strength is
  // checked: 0.75 - 0.1 × 3.75 = 0.375.
  for (int i = 0; i < 5; ++i) {
    world->Frame(0.02f);
    Vec3 off = CameraPosition() - tank->transform().position();
    EXPECT_LE(std::abs(off.x), 0.1f + 1e-5f);
    EXPECT_LE(std::abs(off.y), 0.1f + 1e-5f);
    // The largest roll of the five frames is kept, so a single frame that happens to be upright
    // does not fail the test.
    rolled = std::max(rolled, std::abs(tank->playerCameraTransform->rotation()));
  }
  EXPECT_GT(rolled, 0);
  EXPECT_LE(rolled, 0.75f);
  EXPECT_NEAR(tank->shakeRot, 0.75f - 5 * 0.02f * 3.75f, 1e-4);  // falls at 3.75 degrees a second
  tank->StartShake();  // a hit during a shake restarts it at full strength
  EXPECT_FLOAT_EQ(tank->shakeTimeRemaining, 0.2f);
  EXPECT_FLOAT_EQ(tank->shakeRot, 0.75f);
  // The strength runs out as the time does, 0.75 / 3.75 = 0.2 seconds, so 0.3 is past the end of
  // both.
  world->RunFor(0.3);
  EXPECT_EQ(tank->shakeRot, 0);
  EXPECT_EQ(tank->playerCameraTransform->rotation(), 0);
}

TEST_F(PlayerControllerTest, RaisedMissionFlagAnnouncesTheMissionWithTheNotification) {
  PlayerController* tank = Drive();
  gm()->showMissionText = true;
  world->Frame(0.02f);
  // The flag is lowered in the frame that takes it, so one raising gives one announcement. The
  // panel is looked for about a second later.
  EXPECT_FALSE(gm()->showMissionText);
  world->RunFor(1.05);
  EXPECT_TRUE(gm()->MissionPopUp->activeSelf());
  EXPECT_EQ(gm()->MissionPopUpText->text, "<color=#00C0FF>Görev</color>\nÜsden çık ve bütün düşmanları yok et.");
  // Starts as false, so the test also fails if no sound has that name.
  bool notified = false;
  for (Sound& s : SoundManager::Instance(*world)->sounds)
    if (s.name == "Notification") notified = s.source->isPlaying();
  EXPECT_TRUE(notified);
  world->RunFor(8);
  EXPECT_FALSE(gm()->MissionPopUp->activeSelf());
  EXPECT_TRUE(tank->gameObject().activeSelf());
}

TEST_F(PlayerControllerTest, TrackMarksFollowOnlyAMovingTank) {
  PlayerController* tank = Drive();
  // Starts the comparison at the tank's present place, so a standing tank has covered no distance
  // and leaves no mark.
  tank->oldTrackPos = tank->transform().position();
  tank->StartSequence(tank->Repeat());
  world->RunFor(2);
  EXPECT_EQ(Spawns("SmallTracks").size(), 0u);
  pad()->Up();
  world->RunFor(2);
  size_t marks = Spawns("SmallTracks").size();
  // About 3 units driven in marks at least half a unit apart, every 0.25 to 0.75 seconds.
  EXPECT_GE(marks, 3u);
  // With the shortest wait of 0.25 seconds between marks, two seconds have room for 2 / 0.25 = 8.
  EXPECT_LE(marks, 8u);
  ExpectNoErrors();
}

TEST_F(PlayerControllerTest, HeldFireShootsAtTheFireRateFromEveryFirePoint) {
  PlayerController* tank = Drive("Gelişmiş Tank");  // the Op kind: three fire points
  ASSERT_EQ(tank->currentTank, zirh::Tank::Op);
  ASSERT_EQ(tank->firePointLength, 3);
  ASSERT_FLOAT_EQ(tank->fireRate, 4);
  // Drops the spawns of the set-up, so that the list compared below holds these volleys alone.
  trace.clear();
  pad()->Shoot();
  world->RunFor(0.9);  // at most four volleys a second: at 0, 0.25, 0.5 and 0.75
  pad()->StopShoot();
  // Time for two more volleys at this rate; none may come after the release.
  world->RunFor(0.5);
  std::vector<std::string> volley{"Penetrator", "PlayerMissile", "PlayerMissile"};
  std::vector<std::string> four;
  for (int i = 0; i < 4; ++i) four.insert(four.end(), volley.begin(), volley.end());
  EXPECT_EQ(Launched(), four);
  // Ammunition is counted by volley, not by munition: twelve munitions leave the three fire points
  // for four shots.
  EXPECT_EQ(tank->currentAmmo, tank->magazineSize - 4);
  ExpectNoErrors();
}

TEST_F(PlayerControllerTest, LaunchFollowsTankKindBulletKindAndDropWeapons) {
  PlayerController* tank = Drive();
  // Enough for the thirteen cases, one shot each, so the magazine never runs empty and no reload
  // gets in the way.
  tank->magazineSize = tank->currentAmmo = 100;
  using V = std::vector<std::string>;
  struct Case {
    zirh::Tank kind;
    std::string bullet;
    bool missiles, piercing;
    V launched;
  } cases[] = {
      {zirh::Tank::Blue, "Normal Mermi", false, false, {"PlayerBullet"}},
      {zirh::Tank::Red, "Müttefik Mermisi", false, false, {"AllyBullet"}},
      {zirh::Tank::Green, "Füze Mermi", false, false, {"PlayerMissile"}},
      {zirh::Tank::White, "Delici Mermi", false, false, {"Penetrator"}},
      {zirh::Tank::Blue, "Altın Mermi", false, false, {}},
      {zirh::Tank::Blue, "Normal Mermi", true, false, {"PlayerMissile"}},
      {zirh::Tank::Blue, "Delici Mermi", true, false, {"Missile"}},
      {zirh::Tank::Blue, "Füze Mermi", false, true, {"Penetrator"}},
      {zirh::Tank::Blue, "Normal Mermi", true, true, {}},
      {zirh::Tank::Blue, "Altın Mermi", true, false, {}},  // drop weapons need one of the four kinds
      {zirh::Tank::Ally, "Füze Mermi", true, false, {"AllyBullet"}},
      {zirh::Tank::Boss, "Delici Mermi", false, true, {"PlayerBullet"}},
      {zirh::Tank::DShooter, "Normal Mermi", false, false, {"Penetrator"}},
  };
  for (auto& c : cases) {
    tank->currentTank = c.kind;
    tank->defaultBullet = c.bullet;
    tank->isUsingMissiles = c.missiles;
    tank->isUsingPenetrator = c.piercing;
    int ammo = tank->currentAmmo;
    trace.clear();
    // Set directly instead of through the pad, so each case fires in its one frame without waiting
    // out the fire rate. The tank stays the same; its kind, bullet and weapon flags are changed
    // between shots.
    tank->isShooting = true;
    world->Frame(0.02f);
    EXPECT_EQ(Launched(), c.launched) << c.bullet << " " << c.missiles << c.piercing;
    EXPECT_EQ(tank->currentAmmo, ammo - 1) << "a shot that launches nothing is still used up";
  }
  ExpectNoErrors();
}

TEST_F(PlayerControllerTest, VolleyPlaysTheShotLowersTheBarAndLeavesTheBush) {
  PlayerController* tank = Drive();
  tank->inBush = true;
  float full = Bar();
  EXPECT_FLOAT_EQ(full, tank->reloadTime);
  pad()->Shoot();
  world->Frame(0.02f);
  pad()->StopShoot();
  // The first frame takes in the press and the second leaves time for the volley. The pad is
  // released between them, so a single shot is fired.
  world->Frame(0.02f);
  EXPECT_FALSE(tank->inBush);
  // One shot takes one part in magazineSize off the bar. With a reload time of 3 and six shots,
  // for instance, it falls from 3 to 2.5.
  EXPECT_NEAR(Bar(), full - full / tank->magazineSize, 1e-4);
  bool playing = false;
  for (Sound& s : SoundManager::Instance(*world)->sounds)
    if (s.name == "Shoot") playing = s.source->isPlaying();
  EXPECT_TRUE(playing);
}

TEST_F(PlayerControllerTest, EmptyMagazineReloadsByItselfAndTheBarFillsInReloadTime) {
  PlayerController* tank = Drive();
  // One shot each 0.04 seconds, so half a second has room for about twelve, enough to empty the
  // magazine with time to spare.
  tank->fireRate = 25;
  pad()->Shoot();
  world->RunFor(0.5);
  pad()->StopShoot();
  // Fire stays held after the last shot, yet the count stops at the magazine's size: the reload
  // that begins by itself blocks further shots.
  EXPECT_EQ(Spawns("PlayerBullet").size(), static_cast<size_t>(tank->magazineSize));
  EXPECT_EQ(tank->currentAmmo, 0);
  EXPECT_TRUE(tank->isReloading);
  double started = world->clock().time();
  // The reload began at some moment within the half second, so the bar may already have filled a
  // little.
  EXPECT_LT(Bar(), 0.5f);
  float from = Bar();
  world->RunFor(1);
  // The bar fills by one for each second, in step with reloadTime, while the ammunition stays at 0
  // until the reload is done.
  EXPECT_NEAR(Bar(), from + 1, 0.05);
  EXPECT_EQ(tank->currentAmmo, 0);
  // Waits out what is left of reloadTime since started, plus half a second. The reload began
  // before started was read, so it is surely over by then.
  world->RunFor(tank->reloadTime - (world->clock().time() - started) + 0.5);
  EXPECT_FALSE(tank->isReloading);
  EXPECT_EQ(tank->currentAmmo, tank->magazineSize);
  EXPECT_NEAR(Bar(), tank->reloadTime, 0.05);
}

TEST_F(PlayerControllerTest, ReloadKeyWithOneShotLeftEmptiesTheBarAndRefills) {
  PlayerController* tank = Drive();
  tank->currentAmmo = 1;
  // Setting currentAmmo does not move the bar, so the bar is put at one shot's share by hand to
  // match.
  tank->reloadBar->SetValue(tank->reloadTime / tank->magazineSize);
  world->Service<Input>().PressKey("R");
  world->Frame(0.02f);
  world->Service<Input>().ReleaseKey("R");
  EXPECT_TRUE(tank->isReloading);
  EXPECT_EQ(Bar(), 0);  // emptied at once; the fill starts with the next frame
  world->RunFor(tank->reloadTime + 0.05);
  EXPECT_FALSE(tank->isReloading);
  EXPECT_EQ(tank->currentAmmo, tank->magazineSize);
}

TEST_F(PlayerControllerTest, ReloadWithAFullMagazineDoesNothingAndTheHeldFireShoots) {
  PlayerController* tank = Drive();
  // Both are pressed in one frame. The refused reload must not swallow the shot or hold it back to
  // a later frame.
  pad()->Reload();
  pad()->Shoot();
  world->Frame(0.02f);
  EXPECT_FALSE(tank->isReloading);
  EXPECT_TRUE(tank->isShooting);  // in the same frame
  world->Frame(0.02f);
  EXPECT_EQ(Spawns("PlayerBullet").size(), 1u);
}

TEST_F(PlayerControllerTest, OpenChatHoldsFireAndReloadButNotTheEmptyMagazinesReload) {
  PlayerController* tank = Drive();
  gm()->chatOpen = true;
  world->Service<Input>().PressKey("Space");
  world->RunFor(0.5);
  EXPECT_TRUE(Spawns("PlayerBullet").empty());
  // A part-used magazine, since a full one would refuse the reload anyway and prove nothing about
  // the chat.
  tank->currentAmmo = 2;
  pad()->Reload();
  world->Frame(0.02f);
  EXPECT_FALSE(tank->isReloading);
  // An empty magazine starts its reload without a key, and the open chat does not hold that back.
  tank->currentAmmo = 0;
  world->Frame(0.02f);
  EXPECT_TRUE(tank->isReloading);
}

TEST_F(PlayerControllerTest, AllyKindShowsItsOwnMuzzleFlashOnThisMachineOnly) {
  PlayerController* tank = Drive("<color=#37D052>Müttefik Tank</color>");
  ASSERT_TRUE(tank->smokePoint);
  pad()->Shoot();
  world->Frame(0.02f);
  pad()->StopShoot();
  world->Frame(0.02f);
  EXPECT_EQ(Spawns("AllyBullet").size(), 1u);
  EXPECT_TRUE(Spawns("ShootEffect").empty());  // not over the room service
  // The flash hangs under the smoke point as a child, so it moves and turns with the muzzle; a
  // zero local position puts it exactly there.
  auto& flashes = tank->smokePoint->children();
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_EQ(flashes[0]->localPosition(), Vec3{});
  EXPECT_EQ(flashes[0]->rotation(), tank->smokePoint->rotation());
  world->RunFor(0.3);
  EXPECT_TRUE(tank->smokePoint->children().empty());
  ExpectNoErrors();
}

TEST_F(PlayerControllerTest, ReturnSendsTheOpenChatsLine) {
  Drive();
  Input& in = world->Service<Input>();
  gm()->chatText->SetText("Saldırın!");
  in.PressKey("Return");  // the chat is closed: nothing is sent
  world->Frame(0.02f);
  // Let go for a frame, so the second PressKey is a new press and not a key still held. The text
  // set above is still waiting to be sent.
  in.ReleaseKey("Return");
  world->Frame(0.02f);
  EXPECT_EQ(gm()->chatField->text.find("Saldırın!"), std::string::npos);
  gm()->chatOpen = true;
  in.PressKey("Return");
  world->Frame(0.02f);
  in.ReleaseKey("Return");
  EXPECT_NE(gm()->chatField->text.find("Oyuncu</color>: Saldırın!"), std::string::npos);
}

// Two machines in one room on War.
struct PlayerControllerRoomTest : MultiFixture {};

TEST_F(PlayerControllerRoomTest, EachPadDrivesOnlyItsOwnTankAndEveryoneSeesTheEmote) {
  Machine& a = Host("Oda", "War");
  Machine& b = Guest("Misafir");
  RunFor(1);
  int actorA = a.room().localActor(), actorB = b.room().localActor();
  // Each machine holds its own object for each player's tank, found by the actor number: B has its
  // own tank and a copy of A's.
  PlayerController* ownOnB = b.Find<PlayerController>(actorB);
  PlayerController* copyOfAOnB = b.Find<PlayerController>(actorA);
  PlayerController* ownOnA = a.Find<PlayerController>(actorA);
  ASSERT_TRUE(ownOnB && copyOfAOnB && ownOnA);
  ownOnB->transform().SetPositionAndRotation({-12, -18, 0}, 0);  // clear of A's tank and both bots
  // The bots hold their places, so nothing but a pad moves a tank here.
  for (Machine* m : {&a, &b}) m->gm()->botText = std::string(BotOrders::Stay);
  // Gives the moved tank time to reach the other machine and settle before the starting places are
  // read.
  RunFor(1);
  Vec3 aStart = ownOnA->transform().position(), bStart = ownOnB->transform().position();
  Gamepad::Instance(*b.world)->Up();  // only B's own tank listens to B's pad
  RunFor(1);
  EXPECT_GT(ownOnB->transform().position().y - bStart.y, 2);
  EXPECT_NEAR(Distance(ownOnA->transform().position(), aStart), 0, 1e-3);
  // Looser than the check on A's own machine, because a copy follows positions that come over the
  // network.
  EXPECT_NEAR(Distance(copyOfAOnB->transform().position(), aStart), 0, 0.05);

  Gamepad::Instance(*a.world)->SetEmote("GG");
  RunFor(0.5);
  ASSERT_TRUE(ownOnA->emote);
  // The two machines have separate objects for one bubble; the view id they share tells which
  // belongs to A's emote.
  GameObject* bubbleOnB = nullptr;
  for (GameObject* o : b.world->RootObjects())
    if (auto* view = o->GetComponent<NetworkView>(); view && view->viewId == ownOnA->emote->GetComponent<NetworkView>()->viewId)
      bubbleOnB = o;
  ASSERT_NE(bubbleOnB, nullptr);
  // Where A's machine holds it, over A's tank.
  EXPECT_LT(Distance(bubbleOnB->transform().position(), ownOnA->emote->transform().position()), 0.05f);
  EXPECT_NEAR(bubbleOnB->transform().position().x, copyOfAOnB->transform().position().x, 0.05f);
  EXPECT_FALSE(ownOnB->emote);  // B's tank shows nothing of A's pad
  // Three seconds after SetEmote in all, past the emote's time, with some left for the removal to
  // reach B.
  RunFor(2.5);
  EXPECT_FALSE(ownOnA->emote);
  for (GameObject* o : b.world->RootObjects()) EXPECT_NE(o->name, "EmoteGG");
}

}  // namespace zirh::test
