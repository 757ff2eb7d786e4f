// The end of an offline match and leaving: victory by the enemy count, the way back to a fresh
// menu, the defeat on "BaseDefense", leaving in the lobby, the failed-connection detour.
#include <algorithm>

#include "ai/base.h"
#include "game/game_fixture.h"
#include "ai/enemy_tank.h"
#include "match/persistent.h"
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
    if (o->GetComponent<EnemyTank>()) world->Destroy(o);
  world->RunFor(20);
  EXPECT_EQ(gm()->enemyCount, 0);
  EXPECT_GE(gm()->allyCount, 1);  // the player's tank counted in; allies never end a match
  EXPECT_FALSE(Shown(gm()->OfflineWinPopUp));
  EXPECT_FALSE(Shown(gm()->WinPopUp));
  EXPECT_EQ(world->activeSceneName(), "War");
  EXPECT_TRUE(RoomService::Of(*world).InRoom());
}

TEST_F(MatchEndTest, EveryUpdateToZeroShowsTheWinAndStartsLateWin) {
  StartFromMenu("War");
  GameManager* g = gm();
  ASSERT_GT(g->enemyCount, 0);
  for (int round = 0; round < 2; ++round) {
    g->OfflineWinPopUp->SetActive(false);
    size_t before = running();
    g->UpdateEnemyCount(-g->enemyCount);
    EXPECT_EQ(g->enemyCountText->text, std::to_string(g->allyCount) + " vs 0");
    EXPECT_TRUE(Shown(g->OfflineWinPopUp)) << round;
    EXPECT_FALSE(Shown(g->WinPopUp)) << "offline shows its own pop-up";
    EXPECT_FALSE(Shown(g->LosePopUp)) << "no defeat outside BaseDefense";
    EXPECT_EQ(running(), before + 1) << "one LateWin per update to 0, round " << round;
    g->UpdateEnemyCount(1);  // a summoned tank joins again
    EXPECT_EQ(running(), before + 1) << "a count above 0 starts nothing";
  }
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

TEST_F(MatchEndTest, BaseDefenseIsLostAtTheFirstCountUpdateAfterTheBaseFalls) {
  StartFromMenu("BaseDefense");
  GameManager* g = gm();
  ASSERT_GT(g->enemyCount, 0);  // the first updates came from the enemies' first frames
  ASSERT_TRUE(g->allyBase);     // the map's base registered itself
  EXPECT_FALSE(Shown(g->LosePopUp));
  Base* base = g->allyBase.get();
  base->TakeDamage(base->maxHealth + 1);
  world->RunFor(0.1);
  EXPECT_FALSE(g->allyBase);
  EXPECT_FALSE(Shown(g->LosePopUp));  // nothing until the count changes
  g->UpdateEnemyCount(0);
  EXPECT_TRUE(Shown(g->LosePopUp));
  EXPECT_FALSE(Shown(g->OfflineWinPopUp));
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
  base->TakeDamage(base->maxHealth + 1);
  world->RunFor(0.1);
  trace.clear();
  g->UpdateEnemyCount(0);
  g->UpdateEnemyCount(-g->enemyCount);  // no enemy left and no base: both at once
  std::vector<std::string> results;
  for (auto& e : trace)
    if (e["event"] == "match") results.push_back(e["result"]);
  EXPECT_EQ(results, (std::vector<std::string>{"defeat", "victory", "defeat"}));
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

}  // namespace zirh::test
