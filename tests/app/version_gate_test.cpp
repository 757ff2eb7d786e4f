// The version gate as a player meets it: a headless game chooses online play against a real
// zirh-server started with a given --game-version and lands on the menu that version asks for.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

#include "app/run_process.h"
#include "app/server_process.h"

namespace zirh::test {
namespace version_gate_test {

struct Gate {
  std::string serverVersion;
  std::string menu;  // the first of the gate's menus the player sees
};

TEST(VersionGateTest, ServerVersionDecidesTheFirstMenu) {
  const std::vector<Gate> gates{{"BAKIM", "MaintenanceMenu"}, {"2.0", "UpdateMenu"}, {"1.0", "Account"}};
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::vector<ProcessResult> runs(gates.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < gates.size(); ++i) {
    servers.push_back(std::make_unique<ServerProcess>("--game-version " + gates[i].serverVersion));
    ASSERT_TRUE(servers.back()->ready()) << "zirh-server did not start; see " << servers.back()->dir / "server.log";
    const auto script = servers.back()->dir / "gate.jsonl";
    std::ofstream(script) << R"({"await": {"event": "menu", "name": "SelectMode"}, "within": 10})" "\n"
                          << R"({"click": "CheckConnectionAndPlay"})" "\n"
                          << R"({"await": {"event": "menu", "name": ")" << gates[i].menu << R"("}, "within": 20})" "\n";
    threads.emplace_back([&, i, script] {
      runs[i] = RunProcess(servers[i]->Game("player") + " --frame-time 0.02 --input " + script.string() + " --trace -");
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < gates.size(); ++i) {
    SCOPED_TRACE("--game-version " + gates[i].serverVersion);
    EXPECT_EQ(runs[i].exitCode, 0) << runs[i].err;
    std::vector<std::string> gateMenus;
    for (auto& e : Lines(runs[i].out))
      if (e["event"] == "menu" && (e["name"] == "Account" || e["name"] == "MaintenanceMenu" || e["name"] == "UpdateMenu"))
        gateMenus.push_back(e["name"]);
    EXPECT_EQ(gateMenus, std::vector<std::string>{gates[i].menu});
  }
}

}  // namespace version_gate_test
}  // namespace zirh::test
