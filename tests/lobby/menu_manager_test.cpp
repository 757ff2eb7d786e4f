// Menu switching: by name (with the offline room panel always opened), by reference with the
// click sound, and closing only what is marked open.
#include "lobby/menu_manager.h"

#include "game/game_fixture.h"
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

TEST_F(MenuManagerTest, NewestManagerIsTheInstance) {
  EXPECT_EQ(MenuManager::Instance(*world), manager);
  auto& newer = world->CreateObject("MenuManager2").AddComponent<MenuManager>();
  world->Frame(0.02f);
  EXPECT_EQ(MenuManager::Instance(*world), &newer);
}

}  // namespace zirh::test
