// The Demo scene drawn headless to a PNG: its size, and the colours where the scene puts things.
#include <filesystem>

#include "platform/render/camera.h"
#include "platform/render/png.h"
#include "tests/platform/render/presentation_fixture.h"

namespace zirh {
namespace {

using test::Near;

struct DemoScreenshot : test::PresentationFixture {
  PngImage png;
  void SetUp() override {
    MakeWorld();
    OpenWindow(1280, 720);
    world->LoadSceneNow("Demo");
    // ctest runs each case in its own process at the same time: each writes its own file.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto path = std::filesystem::path(ZIRH_BINARY_DIR) / (std::string("demo_test_") + test->name() + ".png");
    std::string error;
    ASSERT_TRUE(RunScreenshot(*world, window, path.string(), 5, error)) << error;
    ASSERT_TRUE(LoadPng(path.string(), png, error)) << error;
  }
  // The pixel at a world position, seen through the scene's camera (orthographic size 5: 72 px a unit).
  Color World(float x, float y) const { return png.At(static_cast<int>(640 + x * 72), static_cast<int>(360 - y * 72)); }
  // How many pixels of a region are near a colour.
  int Count(int x0, int y0, int x1, int y1, Color c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += static_cast<bool>(Near(png.At(x, y), c, 0.08f));
    return n;
  }
};

TEST_F(DemoScreenshot, HasTheWindowSize) {
  EXPECT_EQ(png.width, 1280);
  EXPECT_EQ(png.height, 720);
  EXPECT_EQ(world->log().Count(LogLevel::Error), 0u) << (world->log().records().empty() ? "" : world->log().records().back().text);
}

TEST_F(DemoScreenshot, WorldShowsTheMapTanksAndTheHealthBar) {
  EXPECT_TRUE(Near(World(-1.0f, -0.5f), Color::FromHex(0xc8b98a))) << "sand where nothing stands";
  Color blue = World(-8.0f, 0.6f), green = World(-6.75f, 0.6f), red = World(-5.5f, 0.6f);
  EXPECT_GT(blue.b, blue.r + 0.2f) << "the blue tank";
  EXPECT_GT(green.g, green.r + 0.2f) << "the green tank";
  EXPECT_GT(red.r, red.b + 0.2f) << "the red tank";
  // The bar over the blue tank, 8 of 10: green on its left, dark past 80 %.
  EXPECT_TRUE(Near(World(-8.25f, 1.45f), Color::FromHex(0x2ecc71)));
  Color empty = World(-7.55f, 1.45f);
  EXPECT_LT(empty.r + empty.g + empty.b, 1.0f) << "the empty part of the bar is dark";
}

TEST_F(DemoScreenshot, PanelShowsItsWidgets) {
  EXPECT_TRUE(Near(png.At(1200, 600), Color::FromHex(0xf4f1ea))) << "the panel's background";
  EXPECT_TRUE(Near(png.At(820, 190), Color::FromHex(0x429fde))) << "the start button";
  Color closed = png.At(1040, 190);
  EXPECT_FALSE(Near(closed, Color::FromHex(0x429fde), 0.1f)) << "the non-interactable button is dimmed";
  EXPECT_TRUE(Near(png.At(950, 263), Color::FromHex(0xf39c12))) << "the slider's fill";
  EXPECT_TRUE(Near(png.At(821, 303), Color::FromHex(0x2ecc71))) << "the toggle's box";
  // Rich text: the coloured names of line one, and the red word of the title.
  EXPECT_GT(Count(804, 82, 1244, 166, Color::FromHex(0x429fde)), 10);
  EXPECT_GT(Count(804, 82, 1244, 166, Color::FromHex(0x2ecc70)), 10);
  EXPECT_GT(Count(804, 82, 1244, 166, Color::FromHex(0xe74d3c)), 10);
  EXPECT_GT(Count(804, 32, 1244, 76, Color::FromHex(0xe74c3c)), 10);
  EXPECT_GT(Count(804, 82, 1244, 166, Color::FromHex(0x323232)), 100) << "the dark text around them";
}

}  // namespace
}  // namespace zirh
