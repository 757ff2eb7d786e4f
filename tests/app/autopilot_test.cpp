// The autopilot as a player: each lobby map won offline within a bound of game time, and a room
// of four autopilots on a local zirh-server winning "Saldırı" together.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/run_process.h"

namespace zirh::test {

namespace autopilot_test {

namespace fs = std::filesystem;

// Game seconds within which the autopilot wins any lobby map alone.
constexpr int kOfflineBound = 300;

fs::path Script(const std::string& name, const std::string& lines) {
  fs::path path = fs::temp_directory_path() / ("zirh-autopilot-" + name + "-" + std::to_string(getpid()) + ".jsonl");
  std::ofstream(path) << lines;
  return path;
}

int Count(const std::vector<nlohmann::json>& trace, const std::string& event, const std::string& key = {},
          const std::string& value = {}) {
  int n = 0;
  for (auto& e : trace) n += e["event"] == event && (key.empty() || e[key] == value);
  return n;
}

}  // namespace autopilot_test

struct AutopilotMapTest : ::testing::TestWithParam<const char*> {};

TEST_P(AutopilotMapTest, WinsTheMapAloneWithinTheBound) {
  using namespace autopilot_test;
  const std::string scene = GetParam();
  const fs::path script = Script(scene, R"({"await": {"event": "match", "result": "victory"}, "within": )" +
                                            std::to_string(kOfflineBound) + "}\n");
  auto r = RunProcess(std::string(ZIRH_EXE) + " --headless --autopilot --frame-time 0.02 --seed 1 --scene " + scene +
                      " --input " + script.string() + " --trace -");
  fs::remove(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto trace = Lines(r.out);
  EXPECT_EQ(Count(trace, "match", "result", "victory"), 1);
  EXPECT_EQ(Count(trace, "match", "result", "defeat"), 0);
  // It fought: the player's own kills are in the killfeed, and it chose its goals as it went.
  EXPECT_GE(Count(trace, "killfeed", "killer", "Oyuncu"), 1);
  EXPECT_GE(Count(trace, "autopilot"), 2);
}

// The five maps of the lobby: "Saldırı", "Boss", "Savunma", "Üs Savunma", "Karışıklık".
INSTANTIATE_TEST_SUITE_P(LobbyMaps, AutopilotMapTest,
                         ::testing::Values("War", "Boss", "Defend", "BaseDefense", "Conqueror"),
                         [](const auto& info) { return std::string(info.param); });

TEST(AutopilotRoomTest, FourAutopilotsOnALocalServerWinSaldiri) {
  using namespace autopilot_test;
  const int port = 20000 + (getpid() + 7919) % 20000;
  const std::string dir = "/tmp/zirh-autopilot-room-" + std::to_string(getpid());
  pid_t serverPid = StartServer(ZIRH_SERVER_EXE, port, dir);
  ASSERT_GE(serverPid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Each waits for the victory and a moment more, so the last count reaches everybody first.
  const fs::path script = Script("room", R"({"await": {"event": "match", "result": "victory"}, "within": 240})"
                                         "\n"
                                         R"({"at": 2, "press": "F12"})"
                                         "\n");
  const std::string game = std::string(ZIRH_EXE) + " --headless --autopilot --online --server 127.0.0.1:" +
                           std::to_string(port) + " --input " + script.string();
  std::vector<ProcessResult> results(4);
  std::vector<std::thread> players;
  players.emplace_back([&] {
    results[0] = RunProcess(game + " --nick Ev --create-room Oda --start War --wait-players 4 --trace -");
  });
  for (int k = 1; k < 4; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    players.emplace_back([&, k] {
      results[k] = RunProcess(game + " --nick Oyuncu" + std::to_string(k) + " --join-room Oda --trace -");
    });
  }
  for (auto& t : players) t.join();
  StopServer(serverPid);
  fs::remove(script);
  fs::remove_all(dir);

  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(results[k].exitCode, 0) << "player " << k << ": " << results[k].err;
    const auto trace = Lines(results[k].out);
    EXPECT_EQ(Count(trace, "match", "result", "victory"), 1) << "player " << k;
    EXPECT_GE(Count(trace, "autopilot"), 1) << "player " << k << " drove itself";
  }
}

}  // namespace zirh::test
