// What a frame shows: screen canvases over every world sprite and world canvas, world canvases
// sorted among the sprites, and large sprites drawn only where the view sees them.
#include "platform/render/renderer.h"

#include "tests/platform/render/presentation_fixture.h"

namespace zirh {
namespace renderer_test {

using test::Near;

struct RendererTest : test::PresentationFixture {};

TEST_F(RendererTest, ScreenCanvasCoversWorldSprites) {
  MakeWorld();
  OpenWindow(1280, 720);
  Load("Over", R"({"objects": [
    {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Crate", "position": [0, 0], "components": [{"type": "SpriteRenderer", "sprite": "HealthPickup", "sortingOrder": 5}]},
    {"name": "Turned", "position": [1, 0], "rotation": 30, "components": [{"type": "SpriteRenderer", "sprite": "HealthPickup", "sortingOrder": 5}]},
    {"name": "Hud", "components": [{"type": "Canvas"}],
     "children": [{"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [640, 160]},
                                                  {"type": "Image", "color": "#101820"}]}]}]})");
  Frame();
  EXPECT_TRUE(Near(window.ReadPixel(640, 360), Color::FromHex(0x101820)));
  EXPECT_TRUE(Near(window.ReadPixel(640 + 72, 360), Color::FromHex(0x101820)));
}

TEST_F(RendererTest, WorldCanvasesSortAmongTheSprites) {
  MakeWorld();
  OpenWindow(1280, 720);
  // A magenta world canvas over a low sprite on the left, under a high one on the right.
  auto bar = [](const char* name, float x) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + R"(, 0], "scale": 0.01,
      "components": [{"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 25},
                     {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image", "color": "#ff00ff"}]})";
  };
  Load("Sorted", R"({"objects": [
    {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Low", "position": [-2, 0], "scale": 3, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": 10}]},
    {"name": "High", "position": [2, 0], "scale": 3, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": 30}]},
    )" + bar("OverLow", -2) + "," + bar("UnderHigh", 2) + "]}");
  Frame();
  const Color magenta{1, 0, 1, 1};
  EXPECT_TRUE(Near(window.ReadPixel(640 - 144, 360), magenta)) << "the bar hides under the sprite below it";
  EXPECT_FALSE(Near(window.ReadPixel(640 + 144, 360), magenta, 0.3f)) << "the bar shows over the sprite above it";
}

TEST_F(RendererTest, SpriteFarLargerThanTheScreenCoversAllOfIt) {
  MakeWorld();
  OpenWindow(1280, 720);
  // 500 units of wall through a view 17.8 units wide, seen off its centre: drawn by the tiles on screen.
  Load("Huge", R"({"objects": [
    {"name": "Cam", "position": [37.3, -21.1, -10], "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#00ff00"}]},
    {"name": "Ground", "scale": 500, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": -100}]}]})");
  Frame();
  for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}, {640, 360}, {255, 256}, {256, 255}})
    EXPECT_FALSE(Near(window.ReadPixel(x, y), Color{0, 1, 0, 1}, 0.2f)) << "background shows at " << x << "," << y;
}

}  // namespace renderer_test
}  // namespace zirh
