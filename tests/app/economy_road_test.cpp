// End to end on a real zirh-server: a new account buys a tank in the shop, selects it in the
// garage, plays a room alone with it, and finds its row on the in-match and end-of-match boards.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/wait.h>
#include <thread>

#include "app/run_process.h"

namespace zirh::test {

TEST(EconomyRoadTest, ANewAccountBuysTheRedTankPlaysItAndFindsItsRowOnBothBoards) {
  const int port = 20000 + (getpid() * 7) % 20000;
  const std::string dir = "/tmp/zirh-economy-" + std::to_string(getpid());
  const std::string server = std::string(ZIRH_SERVER_EXE) + " --room-host 127.0.0.1 --room-port " + std::to_string(port) +
                             " --http-port " + std::to_string(port + 1) + " --data-dir " + dir;
  pid_t serverPid = StartInBackground(server);
  ASSERT_GE(serverPid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::string backend = "http://127.0.0.1:" + std::to_string(port + 1);
  const std::string script = std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/online_shop_road.jsonl";
  auto r = RunProcess("ZIRH_BACKEND_URL=" + backend + " ZIRH_CONNECTION_CHECK_URL=" + backend + "/healthz " +
                      std::string(ZIRH_EXE) + " --headless --frame-time 0.02 --seed 1 --server 127.0.0.1:" +
                      std::to_string(port) + " --input " + script + " --trace -");
  kill(serverPid, SIGTERM);
  int status = 0;
  waitpid(serverPid, &status, 0);
  system(("rm -rf " + dir).c_str());
  ASSERT_EQ(r.exitCode, 0) << r.err;

  bool bought = false;
  std::vector<std::string> tanks;
  nlohmann::json inMatch, endOfMatch;
  for (auto& e : Lines(r.out)) {
    if (e["event"] == "popup" && e["name"] == "BoughtTank") bought = true;
    if (e["event"] == "spawn" && e["template"].get<std::string>().rfind("Tank-", 0) == 0) tanks.push_back(e["template"]);
    if (e["event"] == "scoreboard" && e["board"] == "in-match") inMatch = e["rows"];
    if (e["event"] == "scoreboard" && e["board"] == "end-of-match") endOfMatch = e["rows"];
  }
  EXPECT_TRUE(bought);
  ASSERT_FALSE(tanks.empty());
  for (const std::string& tank : tanks) EXPECT_EQ(tank, "Tank-Red");  // respawns too
  ASSERT_EQ(inMatch.size(), 1u) << inMatch;
  EXPECT_EQ(inMatch[0]["username"], "Kaptan");
  EXPECT_EQ(inMatch[0]["deaths"], "0");
  ASSERT_EQ(endOfMatch.size(), 1u) << endOfMatch;
  EXPECT_EQ(endOfMatch[0]["username"], "Kaptan");
  // The victory's kills are on the record by the time the results load.
  EXPECT_GE(std::stoi(endOfMatch[0]["kills"].get<std::string>()), 1) << endOfMatch;
}

}  // namespace zirh::test
