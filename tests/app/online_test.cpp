// End to end: zirh-server on loopback and two headless games that create and join a room and
// play "War" together.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/run_process.h"
#include "app/server_process.h"

namespace zirh::test {

namespace {
std::set<int> TankOwners(const std::string& traceFile) {
  std::set<int> owners;
  std::ifstream in(traceFile);
  std::string line;
  while (std::getline(in, line)) {
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || e["event"] != "spawn") continue;
    if (e["template"].get<std::string>().rfind("Tank-", 0) == 0) owners.insert(e["owner"].get<int>());
  }
  return owners;
}
}  // namespace

TEST(OnlineTest, TwoGamesPlayWarThroughTheServer) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << "zirh-server did not start; see " << server.dir / "server.log";
  const std::string game = server.Game("bots") + " --online";
  const std::string hostTrace = (server.dir / "host.jsonl").string(), guestTrace = (server.dir / "guest.jsonl").string();
  ProcessResult host, guest;
  std::thread hostThread([&] {
    host = RunProcess(game + " --nick Ev --create-room Oda --start War --wait-players 2 --seconds 12 --trace " + hostTrace);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  guest = RunProcess(game + " --nick Misafir --join-room Oda --seconds 11 --trace " + guestTrace);
  hostThread.join();

  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_EQ(guest.exitCode, 0) << guest.err;
  auto hostOwners = TankOwners(hostTrace);
  auto guestOwners = TankOwners(guestTrace);
  EXPECT_EQ(hostOwners.size(), 2u);
  EXPECT_EQ(guestOwners, hostOwners);
}

}  // namespace zirh::test
