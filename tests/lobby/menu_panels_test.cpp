// Every panel of the menu scene drawn alone on the 1280x720 reference canvas: each shows its
// card with text and controls on it, not an empty or missing screen; its texts stand out from
// what they are drawn on, it draws nothing outside its card, and its controls can be clicked.
// Every text fits its box: no word runs past it and no line falls below it.
// With ZIRH_SCREENSHOT_DIR set, each picture is written there as <panel>.png to look at.
#include <cstdlib>
#include <string_view>
#include <set>

#include "platform/render/canvas.h"
#include "platform/render/painter.h"
#include "platform/render/presentation_fixture.h"
#include "platform/render/rect_transform.h"
#include "platform/render/renderer.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/screen_widgets.h"
#include "platform/widgets/text.h"
#include "ui/bestiary.h"
#include "ui/pop_up.h"

namespace zirh::test {
namespace menu_panels_test {

// What a text is drawn on: the nearest image it sits in.
std::optional<Color> Backdrop(const GameObject& text) {
  for (const Transform* t = text.transform().parent(); t; t = t->parent())
    if (const Image* image = t->gameObject().GetComponent<Image>(); image && image->enabled() && image->drawColor().a >= 0.5f)
      return image->drawColor();
  return std::nullopt;
}

bool Inside(Vec2 p, const ScreenRect& r, float margin = 0) {
  return p.x >= r.x - margin && p.x <= r.x + r.w + margin && p.y >= r.y - margin && p.y <= r.y + r.h + margin;
}

// Canvas units a button's caption leaves free at each end.
constexpr float kCaptionMargin = 10;

// Every shown text under root fits its box as it is drawn: a word wider than the box runs past
// it, lines taller than the box spill over and under it (a pixel or two of a line's spacing is
// no fault), and a button's caption keeps clear of its rounded ends.
void ExpectTextsFit(GameObject& root, const CanvasMapping& toScreen) {
  Painter* painter = Renderer::Of(root.world()).painter();
  ASSERT_NE(painter, nullptr);
  for (Text* text : root.GetComponentsInChildren<Text>()) {
    if (text->text.empty() || !text->enabled()) continue;
    const ScreenRect box = toScreen.ToScreen(text->gameObject().GetComponent<RectTransform>()->rect());
    const Vec2 drawn = painter->MeasureText(text->Block(toScreen.pixelsPerUnit.y), box.w);
    EXPECT_LE(drawn.x, box.w + 1) << text->gameObject().name << " '" << text->text << "' is wider than its box";
    EXPECT_LE(drawn.y, box.h + 4) << text->gameObject().name << " '" << text->text << "' is taller than its box";
    const Transform* holder = text->transform().parent();
    if (holder && holder->gameObject().GetComponent<Button>() && text->alignment == TextAnchor::MiddleCenter) {
      const float ends = 2 * kCaptionMargin * toScreen.pixelsPerUnit.x;
      EXPECT_LE(drawn.x, box.w - ends) << text->gameObject().name << " '" << text->text << "' touches its button's ends";
    }
  }
}

struct MenuPanelsTest : PresentationFixture {
  // The menu scene in a 1280x720 window, with its menu root and the root canvas's mapping.
  Transform& OpenMenu(CanvasMapping& toScreen) {
    MakeWorld();
    OpenWindow(1280, 720);
    world->LoadSceneNow("SampleScene");
    Frame();
    Transform& menu = world->Find("Menu")->transform();
    toScreen = menu.gameObject().GetComponent<Canvas>()->ScreenMapping({1280, 720});
    return menu;
  }
};

TEST_F(MenuPanelsTest, EveryPanelDrawsItsCardWithTextAndControls) {
  CanvasMapping toScreen;
  Transform& menu = OpenMenu(toScreen);
  const char* panels[] = {"SelectMode", "OfflineTitle", "OfflineSettings", "OfflineRoom", "OfflineGarage", "OfflineUpdate",
                          "OfflineMaintenance", "Account", "Title", "PlayMenu", "Room", "Loading", "MaintenanceMenu",
                          "UpdateMenu", "Garage", "Shop", "Scoreboard", "Settings", "InMenuTutorial", "InGameTutorial",
                          "OfflineInMenuTutorial", "OfflineInGameTutorial", "AccountCreated"};
  // A panel that only says what the game is doing needs no control.
  const std::set<std::string> withoutControls{"Loading"};
  for (const char* other : panels) menu.Find(other)->gameObject().SetActive(false);
  Frame();
  std::vector<Color> bare;  // the menu with no panel, sampled every 4 pixels
  for (int y = 0; y < 720; y += 4)
    for (int x = 0; x < 1280; x += 4) bare.push_back(window.ReadPixel(x, y));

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

    // Nothing of the panel spills past its card: outside it the menu looks as it does bare.
    const ScreenRect cardRect = toScreen.ToScreen(panel->gameObject().GetComponent<RectTransform>()->rect());
    int spilled = 0;
    for (int y = 0, i = 0; y < 720; y += 4)
      for (int x = 0; x < 1280; x += 4, ++i)
        if (!Inside({float(x), float(y)}, cardRect, 4) && !Near(window.ReadPixel(x, y), bare[size_t(i)], 0.02f)) ++spilled;
    EXPECT_EQ(spilled, 0) << "pixels drawn outside the card";

    // Every text reads on what it is drawn on: large or bold text by 3:1, the rest by 4.5:1.
    for (Text* text : panel->gameObject().GetComponentsInChildren<Text>()) {
      if (text->text.empty() || text->drawColor().a < 0.5f) continue;
      std::optional<Color> back = Backdrop(text->gameObject());
      ASSERT_TRUE(back) << text->gameObject().name << " is drawn on no image";
      const float needed = text->fontSize >= 24 || text->fontStyle != FontStyle::Normal ? 3.0f : 4.5f;
      for (auto& [colour, source] : InkOf(*text))
        EXPECT_GE(Contrast(colour, *back), needed) << text->gameObject().name << " '" << text->text << "' (" << source << ") on " << back->r << "," << back->g << "," << back->b;
    }

    ExpectTextsFit(panel->gameObject(), toScreen);

    // Its controls can be clicked, and all of them lie on the card.
    ScreenWidgets onScreen(*world);
    std::vector<const ScreenWidget*> reachable = onScreen.Reachable();
    if (!withoutControls.count(name)) {
      EXPECT_FALSE(reachable.empty()) << "no control to click";
    }
    for (const ScreenWidget* w : reachable) EXPECT_TRUE(Inside(w->centre, cardRect)) << w->name << " lies off the card";
  }
}

// Every page of every paged panel (tutorials and the unit guide), its details shown too, fits.
TEST_F(MenuPanelsTest, EveryTutorialPageFitsItsPanel) {
  CanvasMapping toScreen;
  Transform& menu = OpenMenu(toScreen);
  std::vector<Bestiary*> viewers = menu.gameObject().GetComponentsInChildren<Bestiary>(true);
  ASSERT_FALSE(viewers.empty());
  for (Bestiary* viewer : viewers) {
    SCOPED_TRACE(viewer->gameObject().name);
    for (Transform* panel : menu.children()) panel->gameObject().SetActive(false);
    for (Transform* t = &viewer->transform(); t && t != &menu; t = t->parent()) t->gameObject().SetActive(true);
    Frame();
    viewer->UPDATE_BESTIARY(0);
    for (size_t page = 0; page < viewer->tutorial.pages.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      if (page > 0) viewer->UPDATE_BESTIARY(1);
      if (GameObject* details = viewer->detailsPanel.get(); details && viewer->tutorial.pages[page].hasDetails) details->SetActive(true);
      Frame();
      ExpectTextsFit(viewer->gameObject(), toScreen);
    }
  }
}

// The start of a match shows the wait screen and then the map's loading screen: the loading
// screen covers it whole, so their two messages are not drawn over each other.
TEST_F(MenuPanelsTest, LoadingScreenCoversTheWaitScreen) {
  MakeWorld();
  OpenWindow(1280, 720);
  world->LoadSceneNow("SampleScene");
  Frame();
  ASSERT_NE(world->Instantiate("LoadingScreen"), nullptr);
  auto picture = [&] {
    Frame();
    std::vector<Color> out;
    for (int y = 0; y < 720; y += 6)
      for (int x = 0; x < 1280; x += 6) out.push_back(window.ReadPixel(x, y));
    return out;
  };
  PopUp* popUp = PopUp::Instance(*world);
  ASSERT_NE(popUp, nullptr);
  popUp->WaitScreen(true);
  const std::vector<Color> waiting = picture();
  popUp->WaitScreen(false);
  const std::vector<Color> loading = picture();
  int differ = 0;
  for (size_t i = 0; i < loading.size(); ++i) differ += !Near(waiting[i], loading[i], 0.02f);
  EXPECT_EQ(differ, 0) << "the wait screen shows through the loading screen";
}

// A version mismatch and maintenance stop offline play too: the online notices say what the
// offline ones say and hint at no way to play on.
TEST_F(MenuPanelsTest, BlockingNoticesOfferNoWayToPlayOn) {
  MakeWorld();
  world->LoadSceneNow("SampleScene");
  Frame();
  Transform& menu = world->Find("Menu")->transform();
  auto texts = [&](const char* panel) {
    std::vector<std::string> out;
    for (Text* t : menu.Find(panel)->gameObject().GetComponentsInChildren<Text>(true)) out.push_back(t->text);
    return out;
  };
  for (auto [online, offline] : {std::pair{"UpdateMenu", "OfflineUpdate"}, {"MaintenanceMenu", "OfflineMaintenance"}}) {
    SCOPED_TRACE(online);
    EXPECT_EQ(texts(online), texts(offline));
    for (const std::string& text : texts(online))
      for (const char* hint : {"Çevrim", "çevrim"}) EXPECT_EQ(text.find(hint), std::string::npos) << text;
  }
}

}  // namespace menu_panels_test
}  // namespace zirh::test
