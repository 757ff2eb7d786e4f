// The end of an offline match and leaving: victory by the enemy count, the way back to a fresh
// menu, the defeat on "BaseDefense", leaving in the lobby, the failed-connection detour.
#include <algorithm>

#include "ai/base.h"
#include "game/game_fixture.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "match/persistent.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"

namespace zirh::test {

struct MatchEndTest : GameFixture {
  // An offline machine as the game starts it: "Loading", the menu, then the map.
  void StartFromMenu(const std::string& map) {
    Start(std::string(Scenes::Loading));
    world->Frame(0.02f);
    ASSERT_EQ(world->activeSceneName(), Scenes::Menu);
    if (!map.empty()) RoomService::Of(*world).LoadLevel(map);
    world->RunFor(0.1);
  }
  int SceneLoads(const std::string& name) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const nlohmann::json& e) {
      return e["event"] == "scene" && e["name"] == name;
    }));
  }
  bool Shown(const Ref<GameObject>& popUp) const { return popUp && popUp->activeSelf(); }
  size_t running() const { return world->sequences().running(); }
};

TEST_F(MatchEndTest, MapWithoutCountedEnemiesNeverEnds) {
  Start("War");
  // Taken away before their first frame, so no enemy ever counts itself in.
  for (GameObject* o : world->RootObjects())
    if (o->GetComponent<EnemyTank>() || o->GetComponent<EnemyTurret>()) world->Destroy(o);
  world->RunFor(20);
  EXPECT_EQ(gm()->enemyCount, 0);
  EXPECT_GE(gm()->allyCount, 1);  // the player's tank counted in; allies never end a match
  EXPECT_FALSE(Shown(gm()->OfflineWinPopUp));
  EXPECT_FALSE(Shown(gm()->WinPopUp));
  EXPECT_EQ(world->activeSceneName(), "War");
  EXPECT_TRUE(RoomService::Of(*world).InRoom());
}

TEST_F(MatchEndTest, AMatchIsWonOnceEvenWhenTheCountComesBackToZero) {
  StartFromMenu("War");
  GameManager* g = gm();
  ASSERT_GT(g->enemyCount, 0);
  size_t before = running();
  g->UpdateEnemyCount(-g->enemyCount);
  EXPECT_EQ(g->enemyCountText->text, std::to_string(g->allyCount) + " vs 0");
  EXPECT_TRUE(Shown(g->OfflineWinPopUp));
  EXPECT_FALSE(Shown(g->WinPopUp)) << "offline shows its own pop-up";
  EXPECT_FALSE(Shown(g->LosePopUp)) << "no defeat outside BaseDefense";
  EXPECT_EQ(running(), before + 1) << "one LateWin";
  // A summoned tank joins and dies again: the match is already won.
  g->OfflineWinPopUp->SetActive(false);
  g->UpdateEnemyCount(1);
  g->UpdateEnemyCount(-1);
  EXPECT_FALSE(Shown(g->OfflineWinPopUp));
  EXPECT_EQ(running(), before + 1) << "no second LateWin";
  EXPECT_EQ(world->log().Count(LogLevel::Warning), 0u);  // offline: no cloud request at all
}

TEST_F(MatchEndTest, OfflineVictoryReturnsToAFreshMenuAfterFiveSeconds) {
  StartFromMenu("War");
  Ref<GameManager> old(gm());
  old->chatOpen = true;
  old->UpdateEnemyCount(-old->enemyCount);
  world->RunFor(4.9);
  EXPECT_EQ(world->activeSceneName(), "War");
  EXPECT_EQ(SceneLoads("SampleScene"), 1);
  world->RunFor(0.2);
  ASSERT_EQ(world->activeSceneName(), Scenes::Menu);
  EXPECT_EQ(SceneLoads("SampleScene"), 2);
  EXPECT_TRUE(NeverDestroy::Instance(*world)->LeftRoom);
  EXPECT_FALSE(NeverDestroy::Instance(*world)->WasOffline);
  EXPECT_FALSE(old) << "the old root and its controller are gone";
  GameManager* fresh = gm();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->inGame || fresh->wasInGame || fresh->connectionLost || fresh->chatOpen);
  EXPECT_EQ(fresh->enemyCount, 0);
  EXPECT_EQ(fresh->allyCount, 0);
  EXPECT_FALSE(RoomService::Of(*world).InRoom());
  EXPECT_NE(DontDestroy::Instance(*world), nullptr) << "the menu brought a new root";
  ExpectNoErrors();
}

TEST_F(MatchEndTest, BaseDefenseIsLostAtOnceWhenTheBaseFalls) {
  StartFromMenu("BaseDefense");
  GameManager* g = gm();
  ASSERT_GT(g->enemyCount, 0);  // the first updates came from the enemies' first frames
  ASSERT_TRUE(g->allyBase);     // the map's base registered itself
  EXPECT_FALSE(Shown(g->LosePopUp));
  Base* base = g->allyBase.get();
  base->TakeDamage(base->maxHealth + 1);
  EXPECT_FALSE(g->allyBase);
  EXPECT_TRUE(Shown(g->LosePopUp));  // no need to wait for the enemy count to change
  EXPECT_FALSE(Shown(g->OfflineWinPopUp));
  g->UpdateEnemyCount(0);            // a later update starts no second defeat
  world->RunFor(4.8);
  EXPECT_EQ(world->activeSceneName(), "BaseDefense");
  world->RunFor(0.4);
  EXPECT_EQ(world->activeSceneName(), Scenes::Menu);  // everybody left
  EXPECT_TRUE(NeverDestroy::Instance(*world)->LeftRoom);
}

TEST_F(MatchEndTest, TheTraceShowsEachVictoryAndDefeat) {
  StartFromMenu("BaseDefense");
  GameManager* g = gm();
  Base* base = g->allyBase.get();
  trace.clear();
  base->TakeDamage(base->maxHealth + 1);  // the defeat, at once
  world->RunFor(0.1);
  g->UpdateEnemyCount(0);                 // nothing more
  g->UpdateEnemyCount(-g->enemyCount);    // the last enemy falls too: the victory, once
  g->UpdateEnemyCount(0);
  std::vector<std::string> results;
  for (auto& e : trace)
    if (e["event"] == "match") results.push_back(e["result"]);
  EXPECT_EQ(results, (std::vector<std::string>{"defeat", "victory"}));
}

TEST_F(MatchEndTest, OtherMapsHaveNoDefeatWithoutABase) {
  StartFromMenu("War");
  gm()->UpdateEnemyCount(1);
  gm()->UpdateEnemyCount(-1);
  EXPECT_FALSE(Shown(gm()->LosePopUp));
}

TEST_F(MatchEndTest, LeavingTheRoomInTheLobbyKeepsTheMenu) {
  StartFromMenu("");
  Ref<GameManager> controller(gm());
  ASSERT_TRUE(RoomService::Of(*world).LeaveRoom());
  world->RunFor(1);
  EXPECT_FALSE(RoomService::Of(*world).InRoom());
  EXPECT_EQ(SceneLoads("SampleScene"), 1);
  EXPECT_TRUE(controller) << "the root stays";
  EXPECT_FALSE(NeverDestroy::Instance(*world)->LeftRoom);
}

TEST_F(MatchEndTest, LeaveRoomByControlReturnsToTheMenu) {
  StartFromMenu("Bushes");
  Ref<GameManager> controller(gm());
  controller->LeaveRoom();
  EXPECT_TRUE(controller->wasInGame);
  EXPECT_TRUE(NeverDestroy::Instance(*world)->LeftRoom);
  world->RunFor(0.1);
  EXPECT_EQ(world->activeSceneName(), Scenes::Menu);
  EXPECT_FALSE(controller);
}

TEST_F(MatchEndTest, FailedConnectionDetoursThroughLoadingAndShowsTheScreen) {
  StartFromMenu("War");
  Ref<GameManager> controller(gm());
  controller->OnFailedToConnectToServer();
  EXPECT_TRUE(controller->connectionLost);
  world->Frame(0.02f);
  ASSERT_EQ(world->activeSceneName(), Scenes::Loading);
  ASSERT_TRUE(controller) << "the persistent root lives on through the detour";
  world->LoadSceneNow(std::string(Scenes::Menu));
  world->Frame(0.02f);
  EXPECT_EQ(gm(), controller.get()) << "the menu's new copies gave way to the live ones";
  EXPECT_FALSE(controller->connectionLost);
  EXPECT_TRUE(PopUp::Instance(*world)->connectionLostScreen->activeSelf());
  EXPECT_FALSE(controller->inGame);
}

namespace match_end_test {

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The match's pop-ups drawn on War in a headless window.
struct MatchScreenTest : GameFixture {
  Window window;
  void SetUp() override {
    Start("War");
    std::string error;
    WindowOptions o;
    o.headless = true;
    ASSERT_TRUE(window.Open(o, error)) << error;
    Renderer::Of(*world).SetTarget(&window);
    world->RunFor(0.5);
  }
  void TearDown() override { world.reset(); }
  // A pop-up's rectangle on screen.
  ScreenRect RectOf(GameObject& popUp) {
    Canvas* canvas = popUp.transform().parent()->gameObject().GetComponent<Canvas>();
    return canvas->ScreenMapping(window.size()).ToScreen(popUp.GetComponent<RectTransform>()->rect());
  }
  // Pixels of a screen band brighter than the given luminance, and the brightest other one.
  std::pair<int, float> Light(int x0, int y0, int x1, int y1, float above) {
    int n = 0;
    float brightest = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        float l = Luminance(window.ReadPixel(x, y));
        if (l > above) ++n;
        else brightest = std::max(brightest, l);
      }
    return {n, brightest};
  }
};

TEST_F(MatchScreenTest, VictoryPanelCoversTheWorldUnderIt) {
  GameObject* tank = nullptr;
  for (GameObject* o : world->RootObjects())
    if (o->tag == "Player") tank = o;
  ASSERT_NE(tank, nullptr);
  // Crates right under the panel's empty rows above and below its text, the tank and its bars in the middle.
  for (float dy : {1.3f, -1.3f}) world->Instantiate("Health", tank->transform().position() + Vec3{0, dy, 0});
  gm()->OfflineWinPopUp->SetActive(true);
  world->Frame(0.02f);
  ScreenRect r = RectOf(*gm()->OfflineWinPopUp);
  ASSERT_NEAR(r.h, 160, 1);
  // Only the dark panel shows there: a crate, tank or bar drawn over it would be bright.
  for (auto [top, bottom] : {std::pair{r.y + 2, r.y + 38}, {r.y + r.h - 36, r.y + r.h - 2}}) {
    auto [light, brightest] = Light(static_cast<int>(r.x) + 2, static_cast<int>(top), static_cast<int>(r.x + r.w) - 2,
                                    static_cast<int>(bottom), 0.3f);
    EXPECT_EQ(light, 0) << "the world shows over the panel between rows " << top << " and " << bottom;
  }
}

TEST_F(MatchScreenTest, PopUpTextsStandOutOfTheirPanels) {
  gm()->MissionPopUpText->text = "<color=#00C0FF>Görev</color>\nÜsden çık ve bütün düşmanları yok et.";
  gm()->LevelUpPopUpText->text = "Seviye atladın!\nÖdül: 100";
  for (Ref<GameObject>* popUp : {&gm()->WinPopUp, &gm()->OfflineWinPopUp, &gm()->LosePopUp, &gm()->MissionPopUp,
                                 &gm()->LevelUpPopUp, &gm()->dieText}) {
    ASSERT_TRUE(*popUp);
    SCOPED_TRACE((*popUp)->name);
    (*popUp)->SetActive(true);
    world->Frame(0.02f);
    ScreenRect r = RectOf(**popUp);
    // The lower half holds a line in the label's own colour: light ink on the dark panel.
    auto [ink, panel] = Light(static_cast<int>(r.x), static_cast<int>(r.y + r.h / 2), static_cast<int>(r.x + r.w),
                              static_cast<int>(r.y + r.h), 0.75f);
    EXPECT_GT(ink, 60) << "no light text on the panel";
    (*popUp)->SetActive(false);
  }
}

}  // namespace match_end_test
}  // namespace zirh::test
