// Widget images as the software renderer draws them from kept pictures: nine-slice stretching,
// filled and tinted images, and outlined text.
#include "platform/render/sliced_picture.h"

#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

#include "tests/platform/render/presentation_fixture.h"

namespace zirh::test {
namespace sliced_picture_test {

// Checks picture stretching first on pixels alone, then through widgets drawn in a window. The
// SlicedPicture tests build a small picture by hand, stretch it and read pixels of the result,
// packed with alpha in the high byte, then red, green and blue. The widget tests load a canvas
// from data and draw frames before they read the screen, so a changed field needs another Frame
// before its effect can be seen.
constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

// 6x6 with a 2-pixel border: red corners, green edges, a blue middle.
SpritePicture Framed() {
  SpritePicture p;
  p.width = p.height = 6;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Counts in how many directions the pixel lies in the border: (0, 0) gives 2 and is a
      // corner, (3, 0) gives 1 and is an edge, (3, 3) gives 0 and is the middle.
      int edges = (x < 2 || x >= 4) + (y < 2 || y >= 4);
      p.pixels.push_back(edges == 2 ? kRed : edges == 1 ? kGreen : kBlue);
    }
  for (float& b : p.border) b = 2;
  return p;
}

TEST(SlicedPicture, KeepsCornersStretchesEdgesAndMiddle) {
  // The borders stay 2 pixels wide, so the middle covers x 2 to 17 and y 2 to 7; the probes below
  // sit on both sides of those limits.
  const SpritePicture out = SlicedPicture(Framed(), 20, 10);
  ASSERT_EQ(out.width, 20);
  ASSERT_EQ(out.height, 10);
  struct Case {
    int x, y;
    uint32_t expected;
  } cases[] = {{0, 0, kRed},    {1, 1, kRed},   {19, 9, kRed},   {18, 0, kRed},  {2, 0, kGreen}, {17, 1, kGreen},
               {0, 2, kGreen}, {19, 7, kGreen}, {2, 2, kBlue},   {17, 7, kBlue}, {10, 5, kBlue}};
  for (const Case& c : cases) EXPECT_EQ(out.PixelAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(SlicedPicture, BordersWiderThanTheSizeShrinkToCornersAlone) {
  // Two borders need 4 pixels in each direction and get 2, so they shrink to 1 each and no edge or
  // middle is left.
  const SpritePicture out = SlicedPicture(Framed(), 2, 2);
  for (uint32_t px : out.pixels) EXPECT_EQ(px, kRed);
}

TEST(SlicedPicture, SeeThroughNeighboursDoNotDarkenTheColour) {
  // White beside fully clear black: between them the white fades, it does not turn grey.
  SpritePicture p;
  p.width = 2, p.height = 1;
  p.pixels = {0xffffffff, 0x00000000};
  const SpritePicture out = SlicedPicture(p, 8, 1);
  for (uint32_t px : out.pixels) {
    if (px >> 24) {
      EXPECT_EQ(px & 0xffffff, 0xffffffu) << std::hex << px;
    }
  }
  // Each source pixel covers 4 of the 8 columns, so 3 and 4 are the two beside the seam, where the
  // fade has to show.
  EXPECT_GT(out.PixelAt(3, 0) >> 24, 0u);
  EXPECT_LT(out.PixelAt(4, 0) >> 24, 0xffu);
}

struct WidgetImageTest : PresentationFixture {};

TEST_F(WidgetImageTest, FilledAndTintedImagesShowTheirOwnPartAndColour) {
  MakeWorld();
  OpenWindow(400, 200);
  // The same sprite at the same size twice, in two tints, and once filled to a quarter.
  Load("Images", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [400, 200]}],
    "children": [
      {"name": "Red", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
        "anchoredPosition": [0, 0], "sizeDelta": [200, 60]}, {"type": "Image", "sprite": "UIButton", "color": "#ff0000", "imageType": "Sliced"}]},
      {"name": "Blue", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
        "anchoredPosition": [200, 0], "sizeDelta": [200, 60]}, {"type": "Image", "sprite": "UIButton", "color": "#0000ff", "imageType": "Sliced"}]},
      {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [0, 0], "sizeDelta": [400, 60]},
        {"type": "Image", "sprite": "UIPanel", "color": "#00ff00", "imageType": "Filled", "fillAmount": 0.25}]}]}]})");
  Frame();
  Frame();
  // Row 100 lies between the top images, which end at 60, and the bar, which starts at 140, so
  // this is bare background.
  const Color background = window.ReadPixel(200, 100);
  EXPECT_TRUE(Near(window.ReadPixel(100, 30), Color{1, 0, 0, 1}, 0.1f));
  EXPECT_TRUE(Near(window.ReadPixel(300, 30), Color{0, 0, 1, 1}, 0.1f));
  // A quarter of 400 is 100, so x 50 is inside the fill and x 150 is beyond it.
  EXPECT_TRUE(Near(window.ReadPixel(50, 170), Color{0, 1, 0, 1}, 0.1f));
  EXPECT_TRUE(Near(window.ReadPixel(150, 170), background, 0.02f)) << "past the filled quarter";
  // A bar that moves shows its new part at once.
  Get<Image>("Canvas/Bar")->fillAmount = 0.75f;
  Frame();
  // Three quarters reach x 300; a picture kept from the quarter fill would still be empty at 250.
  EXPECT_TRUE(Near(window.ReadPixel(250, 170), Color{0, 1, 0, 1}, 0.1f));
  EXPECT_TRUE(Near(window.ReadPixel(350, 170), background, 0.02f));
}

TEST_F(WidgetImageTest, OutlinedTextShowsItsRingOnTheSameColour) {
  MakeWorld();
  OpenWindow(400, 100);
  // White text on a white plate: only its ring can show.
  Load("Tag", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [400, 100]}],
    "children": [{"name": "Plate", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}, {"type": "Image", "color": "#ffffff"}],
      "children": [{"name": "Tag", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}, {"type": "Text", "text": "Oyuncu", "fontSize": 40, "alignment": "MiddleCenter",
        "color": "#ffffff"}]}]}]}]})");
  // Draws a frame and samples every second pixel both ways, 200 by 50 or 10,000 samples; red below
  // one half is enough to tell black from white.
  auto darkPixels = [&] {
    Frame();
    int dark = 0;
    for (int y = 0; y < 100; y += 2)
      for (int x = 0; x < 400; x += 2) dark += window.ReadPixel(x, y).r < 0.5f;
    return dark;
  };
  // Zero here shows that the text and plate add nothing dark themselves, so the later count comes
  // from the ring.
  EXPECT_EQ(darkPixels(), 0);
  Get<Text>("Canvas/Plate/Tag")->outlineColor = Color{0, 0, 0, 1};
  EXPECT_GT(darkPixels(), 100);
}

}  // namespace sliced_picture_test
}  // namespace zirh::test
