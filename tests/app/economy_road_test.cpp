// End to end on a real zirh-server: a new account buys a tank in the shop, selects it in the
// garage, plays a room alone with it, finds its row on the in-match board and leaves for the menu. The game runs
// on the wall clock (--online, no fixed frame time), as its waits for the server expect; the
// end-of-match board is driven in tests/multi/room_scores_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/run_process.h"
#include "app/server_process.h"

namespace zirh::test {

TEST(EconomyRoadTest, ANewAccountBuysTheRedTankPlaysItAndFindsItsRowOnTheRoomsBoard) {
  ServerProcess server;
  ASSERT_TRUE(server.ready());
  const std::string script = std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/online_shop_road.jsonl";
  auto r = RunProcess("ZIRH_CONNECTION_CHECK_URL=http://127.0.0.1:" + std::to_string(server.httpPort) + "/healthz " +
                      server.Game("Kaptan") + " --online --seed 1 --input " + script + " --trace -");
  server.Stop();
  ASSERT_EQ(r.exitCode, 0) << r.err;

  bool bought = false;
  std::vector<std::string> tanks;
  nlohmann::json inMatch;
  for (auto& e : Lines(r.out)) {
    if (e["event"] == "popup" && e["name"] == "BoughtTank") bought = true;
    if (e["event"] == "spawn" && e["template"].get<std::string>().rfind("Tank-", 0) == 0) tanks.push_back(e["template"]);
    if (e["event"] == "scoreboard" && e["board"] == "in-match") inMatch = e["rows"];
  }
  EXPECT_TRUE(bought);
  ASSERT_FALSE(tanks.empty());
  for (const std::string& tank : tanks) EXPECT_EQ(tank, "Tank-Red");  // respawns too
  ASSERT_EQ(inMatch.size(), 1u) << inMatch;
  EXPECT_EQ(inMatch[0]["username"], "Kaptan");
  EXPECT_EQ(inMatch[0]["deaths"], "0");
  EXPECT_EQ(inMatch[0]["kills"], "0");
}

}  // namespace zirh::test
