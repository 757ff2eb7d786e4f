// The on-screen gamepad: its buttons set plain values, the keys and a controller press those
// buttons, and an emote stays for its time.
#include "player/gamepad.h"

#include "game/game_fixture.h"
#include "platform/input/input.h"
#include "platform/widgets/button.h"

namespace zirh::test {

struct GamepadTest : GameFixture {
  Gamepad* pad() { return Gamepad::Instance(*world); }
  Button* PadButton(const std::string& name) {
    Transform* t = pad()->transform().Find(name);
    return t ? t->gameObject().GetComponent<Button>() : nullptr;
  }
  Input& input() { return world->Service<Input>(); }
};

TEST_F(GamepadTest, ButtonsSetTheValuesAndBothDirectionsReleaseToZero) {
  Start("War");
  world->Frame(0.02f);
  ASSERT_NE(pad(), nullptr);
  PadButton("Left")->Press();
  EXPECT_EQ(pad()->Horizontal, -1);
  PadButton("Right")->Press();  // right while left is held turns right
  EXPECT_EQ(pad()->Horizontal, 1);
  PadButton("Left")->Release();  // releasing either stops turning
  EXPECT_EQ(pad()->Horizontal, 0);
  PadButton("Right")->Release();
  PadButton("Up")->Press();
  EXPECT_EQ(pad()->Vertical, 1);
  PadButton("Up")->Release();
  PadButton("Down")->Press();
  EXPECT_EQ(pad()->Vertical, -1);
  pad()->Reset();
  EXPECT_EQ(pad()->Horizontal, 0);
  EXPECT_EQ(pad()->Vertical, 0);
  struct Hold {
    const char* button;
    bool Gamepad::*flag;
  } holds[] = {{"Shoot", &Gamepad::isShoot}, {"Reload", &Gamepad::isReload}, {"StopDrop", &Gamepad::isStopDrop}};
  pad()->ShowStopDrop(true);  // on the pad only while a drop can be ended
  for (auto& h : holds) {
    PadButton(h.button)->Press();
    EXPECT_TRUE(pad()->*h.flag) << h.button;
    PadButton(h.button)->Release();
    EXPECT_FALSE(pad()->*h.flag) << h.button;
  }
  ExpectNoErrors();
}

TEST_F(GamepadTest, KeysAndControllerPressThePadsButtons) {
  Start("War");
  world->Frame(0.02f);
  struct Case {
    const char* key;     // a keyboard key, or empty for the stick
    Vec2 stick;
    const char* button;  // the pad button it holds
    float horizontal, vertical;
  } cases[] = {
      {"W", {}, "Up", 0, 1},          {"UpArrow", {}, "Up", 0, 1},     {"S", {}, "Down", 0, -1},
      {"DownArrow", {}, "Down", 0, -1}, {"A", {}, "Left", -1, 0},      {"LeftArrow", {}, "Left", -1, 0},
      {"D", {}, "Right", 1, 0},       {"RightArrow", {}, "Right", 1, 0}, {"", {0.9f, 0}, "Right", 1, 0},
      {"", {0, -0.8f}, "Down", 0, -1},
  };
  for (auto& c : cases) {
    if (*c.key) input().PressKey(c.key);
    else input().SetControllerStick(c.stick);
    world->Frame(0.02f);
    EXPECT_TRUE(PadButton(c.button)->isPressed()) << c.key << c.button;
    EXPECT_EQ(pad()->Horizontal, c.horizontal) << c.key << c.button;
    EXPECT_EQ(pad()->Vertical, c.vertical) << c.key << c.button;
    if (*c.key) input().ReleaseKey(c.key);
    else input().SetControllerStick({});
    world->Frame(0.02f);
    EXPECT_FALSE(PadButton(c.button)->isPressed()) << c.key << c.button;
    EXPECT_EQ(pad()->Horizontal, 0) << c.key << c.button;
    EXPECT_EQ(pad()->Vertical, 0) << c.key << c.button;
  }
  input().SetControllerStick({0.3f, 0.3f});  // a small lean presses nothing
  input().PressControllerButton("A");
  world->Frame(0.02f);
  EXPECT_EQ(pad()->Horizontal, 0);
  EXPECT_TRUE(pad()->isShoot);
  input().ReleaseControllerButton("A");
  world->Frame(0.02f);
  EXPECT_FALSE(pad()->isShoot);
}

TEST_F(GamepadTest, EmoteStaysForItsTimeAndTheFirstTimerHidesIt) {
  Start("War");
  world->Frame(0.02f);
  PadButton("Emotes")->Click();
  EXPECT_TRUE(pad()->emotePanel->activeSelf());
  pad()->emotePanel->transform().Find("GG")->gameObject().GetComponent<Button>()->Click();
  EXPECT_EQ(pad()->currentEmote, "EmoteGG");
  EXPECT_TRUE(pad()->isVisible);
  EXPECT_FALSE(pad()->emotePanel->activeSelf());
  world->RunFor(1.5);
  pad()->SetEmote("Laugh");  // a second emote during the first: its own timer, the first ends it
  world->RunFor(1.1);
  EXPECT_FALSE(pad()->isVisible);
  EXPECT_EQ(pad()->currentEmote, "");
  ExpectNoErrors();
}

TEST_F(GamepadTest, MapsOwnPersistentRootKeepsTheFirstGamepad) {
  Start("War");
  world->Frame(0.02f);
  Gamepad* first = pad();
  world->LoadSceneNow("Bushes");
  world->Frame(0.02f);
  EXPECT_EQ(pad(), first);
}

}  // namespace zirh::test
