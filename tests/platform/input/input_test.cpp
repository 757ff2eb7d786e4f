// Input: held, pressed and released this frame through world frames; names; axes; pointers.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/scene/world.h"

namespace zirh {
namespace {

// Feeds keys, mouse, touches, text and a controller stick into a world's input service and reads
// them back before and after frames. An event is visible as soon as it is fed; the next Frame
// clears what lasts one frame and keeps what is still held. The service is fetched from the world
// while the fixture is built, so world has to stay declared before input.
struct InputTest : ::testing::Test {
  World world{nullptr, 1, "input"};
  Input& input = world.Service<Input>();
  void Frame() { world.Frame(0.02f); }
};

TEST_F(InputTest, PressedAndReleasedLastOneFrameHeldLastsUntilRelease) {
  input.PressKey("Space");
  EXPECT_TRUE(input.GetKeyDown("Space"));
  EXPECT_TRUE(input.GetKey("Space"));
  Frame();
  EXPECT_FALSE(input.GetKeyDown("Space"));
  EXPECT_TRUE(input.GetKey("Space"));
  // The key is still down from the first press, so this repeat must not raise GetKeyDown again.
  input.PressKey("Space");
  EXPECT_FALSE(input.GetKeyDown("Space")) << "a held key is not pressed again";
  input.ReleaseKey("Space");
  EXPECT_TRUE(input.GetKeyUp("Space"));
  EXPECT_FALSE(input.GetKey("Space"));
  Frame();
  EXPECT_FALSE(input.GetKeyUp("Space"));
}

TEST_F(InputTest, KeyNamesAreCanonicalWhateverTheCase) {
  struct Case {
    const char* given;
    const char* canonical;
  } cases[] = {{"r", "R"}, {"X", "X"}, {"return", "Return"}, {"Enter", "Return"}, {"left", "LeftArrow"},
               {"UpArrow", "UpArrow"}, {"escape", "Escape"}, {"7", "7"}, {"f12", "F12"}, {"Nope", ""}};
  // An unknown name gives an empty string, and aliases share one name: "return" and "Enter" both
  // become "Return".
  for (auto& c : cases) EXPECT_EQ(Input::KeyName(c.given), c.canonical) << c.given;
  input.PressKey("w");
  EXPECT_TRUE(input.GetKey("W"));
}

TEST_F(InputTest, AxesComeFromArrowsWasdOrTheStick) {
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  input.PressKey("D");
  EXPECT_EQ(input.GetAxis("Horizontal"), 1);
  input.PressKey("LeftArrow");
  // D counts +1 and LeftArrow -1, so the sum is 0 even though the keys come from different sets.
  EXPECT_EQ(input.GetAxis("Horizontal"), 0) << "both ways cancel";
  // Lets go of D and LeftArrow, so the stick is the sole source for the reads below.
  input.ReleaseAll();
  input.SetControllerStick({0.1f, -0.1f});
  EXPECT_EQ(input.GetAxis("Vertical"), 0) << "inside the dead zone";
  input.SetControllerStick({0, -0.9f});
  // Past the dead zone the value comes through as given, -0.9, not rescaled from the zone's edge.
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -0.9f);
  input.PressControllerButton("a");
  EXPECT_TRUE(input.GetControllerButtonDown("A"));
  Frame();
  EXPECT_FALSE(input.GetControllerButtonDown("A"));
  EXPECT_TRUE(input.GetControllerButton("A"));
}

TEST_F(InputTest, TextAndPointerEventsLastOneFrame) {
  input.TypeText("ğü");
  input.PressMouse(0, {10, 20});
  input.MoveMouse({30, 40});
  input.TouchDown(2, {5, 5});
  EXPECT_EQ(input.inputString(), "ğü");
  // Press, move and touch share one list in the order they were fed, so index 1 is the move.
  ASSERT_EQ(input.pointerEvents().size(), 3u);
  EXPECT_EQ(input.pointerEvents()[1].type, PointerEventType::Move);
  EXPECT_EQ(input.touchCount(), 1);
  Frame();
  EXPECT_EQ(input.inputString(), "");
  EXPECT_TRUE(input.pointerEvents().empty());
  EXPECT_TRUE(input.GetMouseButton(0));
  // The touch put down as 2 is read at index 0, and a frame without movement makes it Stationary.
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  input.TouchUp(2, {5, 5});
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace zirh
