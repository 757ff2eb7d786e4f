// Menu switching: by name (with the offline room panel always opened), by reference with the
// click sound, and closing only what is marked open.
#include "lobby/menu_manager.h"

#include "game/game_fixture.h"
#include "platform/input/input.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/screen_widgets.h"
#include "ui/sound_manager.h"

namespace zirh::test {

struct MenuManagerTest : GameFixture {
  MenuManager* manager = nullptr;
  std::vector<Menu*> panels;

  void SetUp() override {
    Start("SampleScene");
    for (const char* name : {"Account", "Title", "Room", "(Offline) Room", "Title"}) {
      GameObject& o = world->CreateObject(name);
      o.SetActive(false);
      auto& menu = o.AddComponent<Menu>();
      menu.menuName = name;
      panels.push_back(&menu);
    }
    manager = &world->CreateObject("MenuManager").AddComponent<MenuManager>();
    for (Menu* m : panels) manager->menus.push_back(Ref<Menu>(m));
    world->Frame(0.02f);
  }
  // Which panels are shown, in order, as 0 and 1.
  std::string Shown() const {
    std::string s;
    for (Menu* m : panels) s += m->gameObject().activeSelf() ? '1' : '0';
    return s;
  }
  void ShowOnly(const std::string& pattern) {
    for (size_t i = 0; i < panels.size(); ++i)
      if (pattern[i] == '1') panels[i]->Open();
      else panels[i]->Close();
  }
  bool HitPlaying() {
    for (Sound& s : SoundManager::Instance(*world)->sounds)
      if (s.name == "Hit") return s.source->isPlaying();
    return false;
  }
};

TEST_F(MenuManagerTest, OpeningByNameAlsoOpensTheOfflineRoomAndClosesTheRest) {
  // Panels: Account, Title, Room, (Offline) Room, Title.
  struct Case {
    std::string before, name, after;
  } cases[] = {
      {"00100", "Title", "01011"},    // Room closes, both Titles and the offline room open
      {"11000", "Account", "10010"},
      {"11101", "Yok", "00010"},      // a name no panel has: only the offline room stays
      {"00010", "(Offline) Room", "00010"},
      {"01000", "title", "00010"},    // names are compared exactly
  };
  for (auto& c : cases) {
    ShowOnly(c.before);
    manager->OpenMenu(c.name);
    EXPECT_EQ(Shown(), c.after) << c.before << " + " << c.name;
    for (Menu* m : panels) EXPECT_EQ(m->open, m->gameObject().activeSelf());
  }
  EXPECT_FALSE(HitPlaying());  // by name: no sound
}

TEST_F(MenuManagerTest, OpeningByReferencePlaysHitAndOpensThatPanelAlone) {
  ShowOnly("01010");
  panels[2]->OpenMenu();  // what a button bound to the Room panel calls
  EXPECT_EQ(Shown(), "00100");  // the offline room is not special here
  EXPECT_TRUE(HitPlaying());
  // A panel that the manager does not list opens all the same.
  GameObject& extra = world->CreateObject("Garage");
  extra.SetActive(false);
  auto& garage = extra.AddComponent<Menu>();
  manager->OpenMenu(garage);
  EXPECT_TRUE(garage.open && extra.activeSelf());
  EXPECT_EQ(Shown(), "00000");
}

TEST_F(MenuManagerTest, ClosingLeavesPanelsShownByOtherMeans) {
  ShowOnly("01000");
  panels[0]->gameObject().SetActive(true);  // shown directly, its open flag clear
  manager->CloseMenus();
  EXPECT_EQ(Shown(), "10000");
  manager->OpenMenu("Room");
  EXPECT_EQ(Shown(), "10110");
  manager->CloseMenu(*panels[2]);
  EXPECT_EQ(Shown(), "10010");
}

TEST_F(MenuManagerTest, OpeningTracesTheMenuAndTheWidgetsThenOnScreen) {
  // The Title panel holds a canvas with two buttons: one names a menu, one points at a panel.
  GameObject& title = panels[1]->gameObject();
  title.AddComponent<Canvas>();
  auto button = [&](const char* name, float y, WidgetCall call) {
    GameObject& b = world->CreateObject(name, &title.transform());
    auto& rect = b.AddComponent<RectTransform>();
    rect.anchoredPosition = {0, y};
    rect.sizeDelta = {200, 60};
    b.AddComponent<Image>();
    b.AddComponent<Button>().onClick.calls.push_back(std::move(call));
  };
  button("Play", 100, {Ref<GameObject>(&manager->gameObject()), "", "MenuManager.OpenMenu", Value(std::string("Account"))});
  button("Rooms", -100, {Ref<GameObject>(&panels[2]->gameObject()), "", "Menu.OpenMenu", std::nullopt});
  auto menus = [&] {
    std::vector<nlohmann::json> out;
    for (auto& e : trace)
      if (e["event"] == "menu") out.push_back(e);
    return out;
  };
  auto listed = [](const nlohmann::json& menu, const std::string& name) {
    for (auto& w : menu["widgets"])
      if (w["name"] == name) return w;
    return nlohmann::json();
  };
  trace.clear();
  manager->OpenMenu("Title");
  ASSERT_EQ(menus().size(), 1u);
  EXPECT_EQ(menus()[0]["name"], "Title");
  EXPECT_EQ(listed(menus()[0], "Play"), (nlohmann::json{{"name", "Play"}, {"text", ""}, {"call", "OpenMenu(Account)"}, {"field", ""}}));
  EXPECT_EQ(listed(menus()[0], "Rooms")["call"], "OpenMenu(Room)") << "a panel's button goes by the panel's menu name";

  // A player's click on it opens the Room panel: the click, then the menu, in the trace.
  world->Frame(0.02f);
  std::string error;
  std::optional<ScreenWidget> rooms = ScreenWidgets(*world).Find("OpenMenu(Room)", error);
  ASSERT_TRUE(rooms) << error;
  Input& input = world->Service<Input>();
  input.PressMouse(0, rooms->centre);
  input.ReleaseMouse(0, rooms->centre);
  trace.clear();
  world->Frame(0.02f);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0]["event"], "click");
  EXPECT_EQ(trace[0]["widget"], "Rooms");
  EXPECT_EQ(trace[1]["event"], "menu");
  EXPECT_EQ(trace[1]["name"], "Room");
  EXPECT_EQ(listed(trace[1], "Rooms"), nlohmann::json()) << "the Title panel closed";
}

TEST_F(MenuManagerTest, NewestManagerIsTheInstance) {
  EXPECT_EQ(MenuManager::Instance(*world), manager);
  auto& newer = world->CreateObject("MenuManager2").AddComponent<MenuManager>();
  world->Frame(0.02f);
  EXPECT_EQ(MenuManager::Instance(*world), &newer);
}

}  // namespace zirh::test
