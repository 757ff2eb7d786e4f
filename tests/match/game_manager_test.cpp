// The match controller: level lookup, head counts and count text, graphics setting, missions.
#include "match/game_manager.h"

#include "account/level_table.h"
#include "game/game_fixture.h"
#include "platform/render/camera.h"
#include "platform/widgets/text.h"
#include "ui/bestiary.h"

namespace zirh::test {

TEST_F(GameFixture, GetLevelWalksTheTable) {
  Start("SampleScene");
  GameManager* g = gm();
  // The scene's own levels go first, so the results depend only on the three thresholds pushed
  // below.
  g->Level.Levels.clear();
  EXPECT_EQ(g->GetLevel(500), 0);  // an empty table
  // The level is the number of thresholds the XP has reached, and meeting one exactly counts: 249
  // passes only 100 and gives 1, 250 gives 2, and anything from 450 up stays at 3.
  for (int need : {100, 250, 450}) g->Level.Levels.push_back({{}, 10, need});
  struct Case {
    int xp, level;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {249, 1}, {250, 2}, {449, 2}, {450, 3}, {10000, 3}};
  for (auto& c : cases) EXPECT_EQ(g->GetLevel(c.xp), c.level) << c.xp;
  // Badges are looked up by level as an index, so level 1 wears entry 1. Level 3 has no entry 3 in
  // a table of three and falls back to entry 2.
  g->Level.Levels[1].sprite.name = "Middle";
  g->Level.Levels[2].sprite.name = "Last";
  EXPECT_EQ(LevelTable::Badge(*world, 1).name, "Middle");
  EXPECT_EQ(LevelTable::Badge(*world, 3).name, "Last") << "the top level wears the last badge";
}

TEST_F(GameFixture, CountsTravelAsCallsAndShowTheCountText) {
  Start("SampleScene");
  world->Frame(0.02f);
  gm()->UpdateAllyCount(1);
  // The argument is a change, not a total: five calls of 1 add up to the 5 in the text, where
  // allies stand first.
  for (int i = 0; i < 5; ++i) gm()->UpdateEnemyCount(1);
  EXPECT_EQ(gm()->enemyCountText->text, "1 vs 5");
  int calls = 0;
  // Each matching trace entry adds 1, so a count sent twice or merged with another would miss the
  // expected 5.
  for (auto& e : trace) calls += e["event"] == "rpc" && e["name"] == "RPC_UpdateEnemyCount";
  EXPECT_EQ(calls, 5);
}

TEST_F(GameFixture, GraphicsSettingTogglesTheDetailsLayer) {
  Start("SampleScene");
  // SetGraphics picks the setting from the words on this label, so the test supplies its own and
  // rewrites it before each call.
  GameObject& label = world->CreateObject("GraphicsLabel");
  auto& text = label.AddComponent<Text>();
  gm()->graphicsText = Ref<Text>(&text);
  Camera* camera = gm()->mainCam->GetComponent<Camera>();
  // The layer number becomes a single mask bit, so the masked value below is either 0 or exactly
  // this bit.
  uint32_t details = 1u << world->content().NameToLayer("Details");
  text.text = "Orta";
  gm()->SetGraphics();
  EXPECT_EQ(camera->cullingMask & details, 0u);
  // The bit is already clear here, so this step fails if the setting flips the layer instead of
  // clearing it.
  text.text = "Düşük";
  gm()->SetGraphics();
  EXPECT_EQ(camera->cullingMask & details, 0u);
  text.text = "Yüksek";
  gm()->SetGraphics();
  EXPECT_EQ(camera->cullingMask & details, details);
}

TEST_F(GameFixture, MissionAnnouncementShowsHeadingAndMapText) {
  Start("War");
  gm()->StartSequence(gm()->AnnounceMission());
  world->RunFor(1.1);
  EXPECT_TRUE(gm()->MissionPopUp->activeSelf());
  EXPECT_EQ(gm()->MissionPopUpText->text, "<color=#00C0FF>Görev</color>\nÜsden çık ve bütün düşmanları yok et.");
  // 9.2 seconds in all, past the one second of waiting and the 8 seconds on show.
  world->RunFor(8.1);
  EXPECT_FALSE(gm()->MissionPopUp->activeSelf());
  EXPECT_EQ(GameManager::MissionText("GameResults"), "") << "a scene without a mission has the heading alone";
}

TEST_F(GameFixture, EveryMapAnnouncesItsMissionAsTheMatchStarts) {
  for (std::string_view map : Scenes::Maps) {
    SCOPED_TRACE(map);
    Start(std::string(map));
    world->RunFor(1.5);
    ASSERT_TRUE(gm()->MissionPopUp->activeSelf());
    EXPECT_EQ(gm()->MissionPopUpText->text, "<color=#00C0FF>Görev</color>\n" + std::string(GameManager::MissionText(map)));
    // Without this, a map lacking a mission would pass the line above, with the heading alone on
    // both sides.
    EXPECT_FALSE(GameManager::MissionText(map).empty());
  }
}

TEST_F(GameFixture, MissionStepsAsideForTheOpenChatAndReturnsOnlyWithinItsTime) {
  Start("War");
  world->RunFor(1.5);
  GameObject& panel = *gm()->MissionPopUp;
  ASSERT_TRUE(panel.activeSelf());
  gm()->ToggleChat();
  world->RunFor(0.1);
  EXPECT_FALSE(panel.activeSelf()) << "the mission covered the open chat's lines and its close button";
  // The mission appears about one second in, so at the next check, 3.7 seconds in, some 5 of its 8
  // seconds remain.
  world->RunFor(2);
  gm()->ToggleChat();
  world->RunFor(0.1);
  EXPECT_TRUE(panel.activeSelf()) << "closed early, the chat gives the mission back its remaining seconds";
  gm()->ToggleChat();
  world->RunFor(7);  // past the mission's 8 seconds, behind the chat
  gm()->ToggleChat();
  world->RunFor(0.1);
  EXPECT_FALSE(panel.activeSelf()) << "a mission whose time ran out behind the chat stays away";
}

TEST_F(GameFixture, ClosingTheMatchTutorialDoesNotRepeatTheMission) {
  Start("War");
  world->RunFor(1.5);
  ASSERT_TRUE(gm()->MissionPopUp->activeSelf()) << "the match opens with its mission";
  world->RunFor(8);
  ASSERT_FALSE(gm()->MissionPopUp->activeSelf());
  // What the in-match tutorial does when it is finished or skipped.
  world->Service<TutorialEnd>().raiseMissionText();
  // Longer than the one second before a mission appears, so a repeated one would be on screen by
  // now.
  world->RunFor(1.5);
  EXPECT_FALSE(gm()->MissionPopUp->activeSelf());
  EXPECT_FALSE(gm()->showMissionText);
}

TEST_F(GameFixture, ProjectContentIsValid) {
  auto errors = Content::Validate(ProjectContent());
  // The errors are joined so that one failing run lists them all.
  std::string all;
  for (auto& e : errors) all += e + "\n";
  EXPECT_TRUE(errors.empty()) << all;
}

}  // namespace zirh::test
