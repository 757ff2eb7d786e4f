// Every map played for 300 s of game time with the bot searching for enemies: the head counts
// never go below 0, always match the units alive, and no unit at 0 health stays on the map.
#include <gtest/gtest.h>

#include "game/game_fixture.h"
#include "game/unit_census.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {

struct MapUnitsTest : GameFixture, ::testing::WithParamInterface<std::string_view> {};

TEST_P(MapUnitsTest, CountsMatchTheUnitsAliveFor300Seconds) {
  Start(std::string(GetParam()));
  world->Frame(0.02f);
  gm()->botText = std::string(BotOrders::Search);
  int deaths = 0;
  for (int t = 0; t < 300; t += 5) {
    world->RunFor(5);
    if (gm()->wonMatch || gm()->lostMatch) break;  // the match is over and the map will go
    const UnitCensus alive = TakeCensus(*world);
    ASSERT_GE(gm()->allyCount, 0) << t;
    ASSERT_GE(gm()->enemyCount, 0) << t;
    EXPECT_EQ(gm()->allyCount, alive.allies) << "at " << t << " s";
    EXPECT_EQ(gm()->enemyCount, alive.enemies) << "at " << t << " s";
    EXPECT_EQ(alive.dead, 0) << "at " << t << " s";
  }
  for (auto& e : trace) deaths += e["event"] == "spawn" && (e["template"] == "ExplosionMark" || e["template"] == "ExplosionMarkS");
  RecordProperty("deaths", deaths);
  ExpectNoErrors();
}

INSTANTIATE_TEST_SUITE_P(EveryMap, MapUnitsTest, ::testing::ValuesIn(Scenes::Maps),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace zirh::test
