// Layout: anchors, pivots and sizes resolved against the parent, and the screen canvas's scale.
#include "platform/render/canvas.h"

#include "platform/render/camera.h"

#include "tests/platform/render/presentation_fixture.h"

namespace zirh {
namespace {

// Checks layout arithmetic in three stages: one rect against a fixed parent, then screen canvases,
// then a canvas placed in the world. No window is opened; screen sizes are passed in as plain
// values. The canvas tests call Layout() before they read any rect, then a mapping turns canvas
// units, with y up, into pixels, with y down.
TEST(RectTransform, ResolvesAnchorsPivotAndSize) {
  const UiRect parent{100, 50, 400, 200};
  // The size is the parent's size times the anchor span, plus the given size: stretched, 400 * 1 -
  // 20 = 380 wide. The pivot then sits at the anchor point plus the position: for the top right
  // corner (500, 250) + (-16, -12) = (484, 238), and taking off 80 x 30 gives (404, 208).
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    UiRect expected;
  } cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130, 100, 40}},
      {"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 40}, {260, 110, 100, 40}},
      {"top right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-16, -12}, {80, 30}, {404, 208, 80, 30}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {110, 55, 380, 190}},
      {"top row", {0, 1}, {1, 1}, {0.5f, 1}, {0, -16}, {-40, 44}, {120, 190, 360, 44}},
      {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {100, 50, 200, 200}},
  };
  for (auto& c : cases) {
    RectTransform rt;
    rt.anchorMin = c.anchorMin, rt.anchorMax = c.anchorMax, rt.pivot = c.pivot;
    rt.anchoredPosition = c.position, rt.sizeDelta = c.size;
    EXPECT_EQ(rt.Resolve(parent), c.expected) << c.name;
  }
}

struct CanvasTest : test::PresentationFixture {};

TEST_F(CanvasTest, ScreenAnchorsFollowTheWindowSize) {
  MakeWorld();
  Load("Ui", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
                                                                "screenMatchMode": "MatchWidthOrHeight"}],
    "children": [{"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
                   "pivot": [1, 0], "anchoredPosition": [-10, 10], "sizeDelta": [100, 50]}]}]}]})");
  Canvas& canvas = *Get<Canvas>("Canvas");
  auto* corner = Get<RectTransform>("Canvas/Corner");
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{2560, 1440}, Vec2{640, 720}}) {
    // Resolves the child's rect for this screen size; without it corner->rect() would not follow
    // the new size.
    canvas.Layout(screen);
    float s = canvas.ScaleFactor(screen);
    ScreenRect r = canvas.ScreenMapping(screen).ToScreen(corner->rect());
    // The box keeps its place in the lower right corner whatever the window size.
    EXPECT_NEAR(r.x + r.w, screen.x - 10 * s, 0.01) << screen.x;
    EXPECT_NEAR(r.y + r.h, screen.y - 10 * s, 0.01) << screen.x;
    EXPECT_NEAR(r.w, 100 * s, 0.01);
  }
  EXPECT_FLOAT_EQ(canvas.ScaleFactor({2560, 1440}), 2);
  // The width ratio is 0.5 and the height ratio 1; the expected scale is their geometric mean,
  // about 0.707.
  EXPECT_NEAR(canvas.ScaleFactor({640, 720}), std::sqrt(0.5f), 1e-5) << "half the width, full height: between the two";
}

TEST_F(CanvasTest, ExpandFitsTheWholeReferenceInWindowsOfAnyShape) {
  MakeWorld();
  // Neither a reference resolution nor a match mode is given, so the test also pins the defaults:
  // 1280 x 720 and expanding.
  Load("Ui", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}]}]})");
  Canvas& canvas = *Get<Canvas>("Canvas");
  struct Case {
    Vec2 screen;
    float scale;
  } cases[] = {{{1280, 720}, 1}, {{1280, 800}, 1}, {{1920, 1080}, 1.5f}, {{2560, 720}, 1}, {{800, 800}, 0.625f}, {{640, 960}, 0.5f}};
  // The smaller of the two ratios wins: 800 x 800 gives min(0.625, 1.11) = 0.625, which leaves a
  // canvas of 1280 x 1280 units.
  for (const Case& c : cases) {
    canvas.Layout(c.screen);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(c.screen), c.scale) << c.screen.x << "x" << c.screen.y;
    // The canvas is never smaller than the layout it was made for.
    EXPECT_GE(canvas.rootRect().w, 1280 - 0.01f);
    EXPECT_GE(canvas.rootRect().h, 720 - 0.01f);
  }
  // Shrink takes the larger ratio instead, here the height's 800 / 720 over the width's 1.
  canvas.screenMatchMode = ScreenMatchMode::Shrink;
  EXPECT_FLOAT_EQ(canvas.ScaleFactor({1280, 800}), 800.0f / 720);
}

TEST_F(CanvasTest, WorldCanvasFollowsItsObjectThroughTheCamera) {
  MakeWorld();
  Load("Bar", R"({"objects": [
    {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Unit", "position": [2, 1], "children": [{"name": "Bar", "position": [0, 1], "scale": 0.01,
      "components": [{"type": "Canvas", "renderMode": "WorldSpace"}, {"type": "RectTransform", "sizeDelta": [100, 20]}]}]}]})");
  Canvas& canvas = *Get<Canvas>("Unit/Bar");
  const Vec2 screen{1280, 720};
  canvas.Layout(screen);
  // The bar is 100 units * 0.01 = 1 world unit wide, and its parent at (2, 1) plus its own (0, 1)
  // puts it at (2, 2). Its centre is therefore expected at pixel (784, 216).
  ScreenRect r = canvas.WorldMapping(*Get<Camera>("Cam"), screen).ToScreen(canvas.rootRect());
  // 72 pixels per unit: one unit wide, centred over (2, 2).
  EXPECT_NEAR(r.w, 72, 0.01);
  EXPECT_NEAR(r.x + r.w / 2, 640 + 2 * 72, 0.01);
  EXPECT_NEAR(r.y + r.h / 2, 360 - 2 * 72, 0.01);
}

}  // namespace
}  // namespace zirh
