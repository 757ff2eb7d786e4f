// Every panel of the menu scene drawn alone on the 1280x720 reference canvas: each shows its
// card with text and controls on it, not an empty or missing screen. With ZIRH_SCREENSHOT_DIR
// set, each picture is written there as <panel>.png to look at.
#include <cstdlib>
#include <set>

#include "platform/render/presentation_fixture.h"

namespace zirh::test {

struct MenuPanelsTest : PresentationFixture {};

TEST_F(MenuPanelsTest, EveryPanelDrawsItsCardWithTextAndControls) {
  MakeWorld();
  OpenWindow(1280, 720);
  world->LoadSceneNow("SampleScene");
  Frame();
  Transform& menu = world->Find("Menu")->transform();
  const char* panels[] = {"SelectMode", "OfflineTitle", "OfflineSettings", "OfflineRoom", "OfflineGarage", "OfflineUpdate",
                          "OfflineMaintenance", "Account", "Title", "PlayMenu", "Room", "Loading", "MaintenanceMenu",
                          "UpdateMenu", "Garage", "Shop", "Scoreboard", "Settings", "InMenuTutorial", "InGameTutorial",
                          "OfflineInMenuTutorial", "OfflineInGameTutorial", "AccountCreated"};
  const char* dir = std::getenv("ZIRH_SCREENSHOT_DIR");
  for (const char* name : panels) {
    SCOPED_TRACE(name);
    for (const char* other : panels) menu.Find(other)->gameObject().SetActive(false);
    Transform* panel = menu.Find(name);
    ASSERT_NE(panel, nullptr);
    panel->gameObject().SetActive(true);
    Frame();
    if (dir) {
      std::string error;
      EXPECT_TRUE(window.SaveScreenshot(std::string(dir) + "/" + name + ".png", error)) << error;
    }
    // Samples over the middle of the screen: the white card, and ink (text, buttons) on it.
    int card = 0, ink = 0;
    std::set<uint32_t> colours;
    for (int y = 120; y < 640; y += 6)
      for (int x = 200; x < 1080; x += 6) {
        Color c = window.ReadPixel(x, y);
        colours.insert((uint32_t(c.r * 15) << 8) | (uint32_t(c.g * 15) << 4) | uint32_t(c.b * 15));
        if (Near(c, Color{1, 1, 1, 1}, 0.03f)) ++card;
        else if (!Near(c, Color::FromHex(0x1e272e), 0.05f)) ++ink;
      }
    EXPECT_GT(card, 500) << "no card drawn";
    EXPECT_GT(ink, 60) << "nothing on the card";
    EXPECT_GE(colours.size(), 4u);
  }
}

}  // namespace zirh::test
