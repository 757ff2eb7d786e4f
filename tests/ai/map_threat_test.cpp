// The maps' enemies press a player who does nothing: on BaseDefense the attackers reach the yard
// and shell the base until it falls, on War and Boss raiders find the spawn ground and destroy the
// tank, each within a bound of game time; and no map's repair land heals a tank where it spawns.
#include <algorithm>
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "ai/land.h"
#include "game/game_fixture.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/scene/random.h"
#include "player/player_manager.h"

namespace zirh::test {

namespace map_threat_test {

struct Threat {
  const char* scene;
  const char* event;  // the trace event that shows the threat was carried out
  const char* key;
  const char* value;
  int bound;  // game seconds
};

const Threat kThreats[] = {
    {"BaseDefense", "match", "result", "defeat", 300},
    {"War", "killfeed", "victim", "Oyuncu", 120},
    {"Boss", "killfeed", "victim", "Oyuncu", 120},
};

void PrintTo(const Threat& threat, std::ostream* os) { *os << threat.scene; }

constexpr float kTankRadius = 0.45f;  // the player's tank collider

}  // namespace map_threat_test

using map_threat_test::Threat;

struct MapThreatTest : GameFixture, ::testing::WithParamInterface<Threat> {
  // The game time of the first trace event that matches, or a negative number.
  double FirstMatch(const Threat& threat) const {
    for (auto& e : trace)
      if (e["event"] == threat.event && e[threat.key] == threat.value) return e["t"].get<double>();
    return -1;
  }
};

TEST_P(MapThreatTest, AnIdlePlayerLosesWithinTheBound) {
  const Threat& threat = GetParam();
  Start(threat.scene);
  double at = -1;
  for (int t = 0; t < threat.bound && at < 0; ++t) {
    world->RunFor(1);
    at = FirstMatch(threat);
  }
  ASSERT_GE(at, 0) << threat.scene << ": no " << threat.event << " " << threat.value << " within " << threat.bound << " s";
  RecordProperty("seconds", static_cast<int>(at));
  if (std::string(threat.event) == "match") {
    EXPECT_FALSE(gm()->allyBase) << "a defeat while the base stands";
  }
  ExpectNoErrors();
}

INSTANTIATE_TEST_SUITE_P(Maps, MapThreatTest, ::testing::ValuesIn(map_threat_test::kThreats),
                         [](const auto& info) { return std::string(info.param.scene); });

struct SpawnGroundTest : GameFixture, ::testing::WithParamInterface<const char*> {};

// A tank that spawns on the repair land heals there as fast as two enemy tanks can hurt it, so
// an idle player would outlast every raid.
TEST_P(SpawnGroundTest, NoSpawnPositionTouchesTheRepairLand) {
  const std::string scene = GetParam();
  Start(scene);
  world->Frame(0.02f);
  Land* land = gm()->repairLand.get();
  ASSERT_NE(land, nullptr) << scene << " has no repair land";
  auto* area = land->GetComponent<CircleCollider2D>();
  ASSERT_NE(area, nullptr);
  const Vec3 scale = land->transform().lossyScale();
  const float reach = area->radius * std::max(std::abs(scale.x), std::abs(scale.y)) + map_threat_test::kTankRadius;
  const Vec3 centre = land->transform().position();
  Random random(7);
  Vec3 at{};
  for (int i = 0; i < 200; ++i) {
    at = PlayerManager::SpawnPosition(scene, false, random, at);
    ASSERT_GT(Distance(at.xy(), centre.xy()), reach) << scene << ": a tank spawned at " << at.x << ", " << at.y
                                                     << " stands on the repair land";
  }
}

INSTANTIATE_TEST_SUITE_P(LobbyMaps, SpawnGroundTest, ::testing::Values("War", "Boss", "Defend", "BaseDefense", "Conqueror"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace zirh::test
