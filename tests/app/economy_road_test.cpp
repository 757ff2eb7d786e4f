// End to end on a real zirh-server: a new account buys a tank in the shop, selects it in the
// garage, plays a room alone with it, finds its row on the in-match board and leaves for the menu. The game runs
// on the wall clock (--online, no fixed frame time), as its waits for the server expect; the
// end-of-match board is driven in tests/multi/room_scores_test.cpp.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "app/run_process.h"

namespace zirh::test {

TEST(EconomyRoadTest, ANewAccountBuysTheRedTankPlaysItAndFindsItsRowOnTheRoomsBoard) {
  const int port = 20000 + (getpid() * 7) % 20000;
  const std::string dir = "/tmp/zirh-economy-" + std::to_string(getpid());
  pid_t serverPid = StartServer(ZIRH_SERVER_EXE, port, dir, port + 1);
  ASSERT_GE(serverPid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::string backend = "http://127.0.0.1:" + std::to_string(port + 1);
  const std::string script = std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/online_shop_road.jsonl";
  auto r = RunProcess("ZIRH_BACKEND_URL=" + backend + " ZIRH_CONNECTION_CHECK_URL=" + backend + "/healthz " +
                      std::string(ZIRH_EXE) + " --headless --online --seed 1 --server 127.0.0.1:" +
                      std::to_string(port) + " --input " + script + " --trace -");
  StopServer(serverPid);
  system(("rm -rf " + dir).c_str());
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
