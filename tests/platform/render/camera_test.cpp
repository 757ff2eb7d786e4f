// Cameras: culling masks by layer, depth order, clearing, settings copied, world-screen mapping.
#include "platform/render/camera.h"

#include "platform/render/sprite_renderer.h"
#include "tests/platform/render/presentation_fixture.h"

namespace zirh {
namespace {

using test::Near;

// Draws a small scene headless and judges the cameras by single pixels, each picked by mapping a
// world point through the Main camera. Main sees only the Default layer at first and the second
// camera starts inactive, so a test switches on just what it needs. Pixels show the last frame
// drawn, so Frame() has to run between a change of settings and the next read. The last two tests
// draw nothing and check copied fields and mapping arithmetic.
struct CameraTest : test::PresentationFixture {
  const Color red = Color::FromHex(0xff0000), blue = Color::FromHex(0x0000ff);
  const Color black = Color::FromHex(0x000000), grey = Color::FromHex(0x808080);
  void SetUp() override {
    MakeWorld();
    OpenWindow(320, 180);
    // Two white squares tinted red (layer Default, left) and blue (layer Enemy, right).
    Load("Cameras", R"({"objects": [
      {"name": "Main", "position": [0, 0, -10], "components": [{"type": "Camera", "backgroundColor": "#000000", "depth": 0, "cullingMask": 1}]},
      {"name": "Over", "position": [0, 0, -10], "active": false,
       "components": [{"type": "Camera", "clearFlags": "Nothing", "depth": 1, "cullingMask": 0}]},
      {"name": "Left", "position": [-3, 0], "scale": 4, "components": [{"type": "SpriteRenderer", "sprite": "UIPanel", "color": "#ff0000"}]},
      {"name": "Right", "layer": "Enemy", "position": [3, 0], "scale": 4, "components": [{"type": "SpriteRenderer", "sprite": "UIPanel", "color": "#0000ff"}]}
    ]})");
  }
  // Reads along the row y = 0. At 18 pixels a unit, worldX -3 lands on pixel 160 - 54 = 106 and 3
  // on 214, the middles of the two squares. Main must stay active to be found by name, as the
  // pointer is not checked.
  Color At(float worldX) {
    Vec2 p = Get<Camera>("Main")->WorldToScreen({worldX, 0}, window.size());
    return window.ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(CameraTest, CullingMaskPicksTheLayersDrawn) {
  Frame();
  EXPECT_TRUE(Near(At(-3), red));
  EXPECT_TRUE(Near(At(3), black)) << "the Enemy layer is not in the mask";
  // A mask holds one bit per layer index, so this assignment also drops the Default bit and the
  // red square disappears.
  Get<Camera>("Main")->cullingMask = 1u << content->NameToLayer("Enemy");
  Frame();
  EXPECT_TRUE(Near(At(-3), black));
  EXPECT_TRUE(Near(At(3), blue));
  Get<Camera>("Main")->cullingMask = content->GetMask({"Default", "Enemy"});
  Frame();
  EXPECT_TRUE(Near(At(-3), red));
  EXPECT_TRUE(Near(At(3), blue));
}

TEST_F(CameraTest, HigherDepthDrawsOverWithoutClearingAndHiddenCamerasDrawNothing) {
  GameObject* overObject = nullptr;  // inactive, so not found by name
  for (GameObject* r : world->RootObjects())
    if (r->name == "Over") overObject = r;
  ASSERT_NE(overObject, nullptr);
  auto* second = overObject->GetComponent<Camera>();
  // Main still draws Default only, so blue on the right can come only from this camera.
  second->cullingMask = 1u << content->NameToLayer("Enemy");
  overObject->SetActive(true);
  Frame();
  EXPECT_TRUE(Near(At(-3), red)) << "the second camera does not clear the first one's picture";
  EXPECT_TRUE(Near(At(3), blue));
  // The clear comes before this camera's own drawing: grey wipes out Main's red, but the Enemy
  // square still shows.
  second->clearFlags = CameraClearFlags::SolidColor;
  second->backgroundColor = grey;
  Frame();
  EXPECT_TRUE(Near(At(-3), grey)) << "a clearing camera with a higher depth covers the lower one";
  EXPECT_TRUE(Near(At(3), blue));
  second->SetEnabled(false);
  Frame();
  // Black is Main's background, so neither the grey clear nor the blue square is left.
  EXPECT_TRUE(Near(At(3), black));
}

TEST_F(CameraTest, CopyFromTakesEverySetting) {
  Camera& main = *Get<Camera>("Main");
  main.orthographicSize = 7.5f;
  main.backgroundColor = grey;
  main.cullingMask = 0x5u;
  main.depth = 3;
  main.clearFlags = CameraClearFlags::Nothing;
  GameObject& other = world->CreateObject("Other");
  other.transform().SetPosition({4, 2, -10});
  Camera& copy = other.AddComponent<Camera>();
  copy.CopyFrom(main);
  EXPECT_EQ(copy.orthographicSize, 7.5f);
  EXPECT_EQ(copy.backgroundColor, grey);
  EXPECT_EQ(copy.cullingMask, 0x5u);
  EXPECT_EQ(copy.depth, 3);
  EXPECT_EQ(copy.clearFlags, CameraClearFlags::Nothing);
  EXPECT_EQ(other.transform().position(), (Vec3{4, 2, -10})) << "the camera stays where it is";
}

TEST_F(CameraTest, WorldAndScreenMapBothWaysWithTheCameraRoll) {
  Camera& cam = *Get<Camera>("Main");
  cam.transform().SetPosition({2, 1, -10});
  const Vec2 screen{320, 180};
  EXPECT_EQ(cam.WorldToScreen({2, 1}, screen), (Vec2{160, 90}));
  Vec2 up = cam.WorldToScreen({2, 2}, screen);
  EXPECT_NEAR(up.y, 90 - 18, 1e-3) << "one unit up is 180 / (2 * 5) pixels up the screen";
  cam.transform().SetRotation(30);
  // The roll mixes x and y, so the round trip fails if only one direction applies it.
  Vec3 back = cam.ScreenToWorld(cam.WorldToScreen({-1.5f, 3.25f}, screen), screen);
  EXPECT_NEAR(back.x, -1.5f, 1e-4);
  EXPECT_NEAR(back.y, 3.25f, 1e-4);
}

}  // namespace
}  // namespace zirh
