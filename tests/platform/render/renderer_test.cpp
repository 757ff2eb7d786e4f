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

// Sprites of one order and depth draw in the order they were shown: hiding others (one before
// them, and enough to close up the list) keeps it, and a sprite shown again draws over the rest.
TEST_F(RendererTest, EqualSpritesDrawInTheOrderTheyWereShown) {
  MakeWorld();
  OpenWindow(1280, 720);
  auto filler = [](int i) {
    return R"({"name": "Filler)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i - 4) +
           R"(, 4], "scale": 0.2, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": 10}]})";
  };
  std::string after;
  for (int i = 1; i < 8; ++i) after += "," + filler(i);
  Load("Ties", R"({"objects": [
    {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},)" + filler(0) + R"(,
    {"name": "Red", "scale": 2, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": 10, "color": "#ff0000"}]},
    {"name": "Blue", "scale": 2, "components": [{"type": "SpriteRenderer", "sprite": "Wall", "sortingOrder": 10, "color": "#0000ff"}]})" +
       after + "]}");
  auto show = [&](const std::string& name, bool on) { Get<SpriteRenderer>(name)->SetEnabled(on); };
  auto centre = [&] {
    Frame();
    const Color c = window.ReadPixel(640, 360);
    return c.r > c.b ? "red" : "blue";
  };
  EXPECT_STREQ(centre(), "blue");
  for (int i = 1; i < 8; ++i) show("Filler" + std::to_string(i), false);
  EXPECT_STREQ(centre(), "blue") << "hiding those after keeps the order";
  show("Filler0", false);
  EXPECT_STREQ(centre(), "blue") << "hiding one before keeps the order";
  EXPECT_EQ(Renderer::Of(*world).stats().sprites, 2);
  show("Red", false);
  show("Red", true);
  EXPECT_STREQ(centre(), "red") << "shown again, it draws last";
  show("Blue", false);
  show("Filler3", true);
  show("Blue", true);
  EXPECT_STREQ(centre(), "blue");
  EXPECT_EQ(Renderer::Of(*world).stats().sprites, 3);
}

}  // namespace renderer_test
}  // namespace zirh
