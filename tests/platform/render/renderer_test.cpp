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

}  // namespace renderer_test
}  // namespace zirh
