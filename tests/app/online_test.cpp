// End to end: zirh-server on loopback and two headless games that create and join a room and
// play "War" together.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/run_process.h"

namespace zirh::test {

namespace {
// Collects the distinct owner ids of spawned templates whose name starts with "Tank-". Being a
// set, it counts a player's repeated spawns once; a trace that can't be opened gives an empty set.
std::set<int> TankOwners(const std::string& traceFile) {
  std::set<int> owners;
  std::ifstream in(traceFile);
  std::string line;
  while (std::getline(in, line)) {
    auto e = nlohmann::json::parse(line, nullptr, false);
    // The discarded check must come first: indexing a discarded value by key throws, so a blank or
    // cut-off line is skipped here.
    if (e.is_discarded() || e["event"] != "spawn") continue;
    if (e["template"].get<std::string>().rfind("Tank-", 0) == 0) owners.insert(e["owner"].get<int>());
  }
  return owners;
}
}  // namespace

TEST(OnlineTest, TwoGamesPlayWarThroughTheServer) {
  // The process id picks a port from 20000 to 39999, so 45678 gives 25678; runs whose ids differ
  // by a multiple of 20000 share one.
  const int port = 20000 + getpid() % 20000;
  const std::string dir = "/tmp/zirh-online-" + std::to_string(getpid());
  pid_t serverPid = StartServer(ZIRH_SERVER_EXE, port, dir);
  ASSERT_GE(serverPid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string game = std::string(ZIRH_EXE) + " --headless --online --server 127.0.0.1:" + std::to_string(port);
  ProcessResult host, guest;
  // RunProcess blocks until its program exits, so the host needs a thread of its own to overlap
  // with the guest.
  std::thread hostThread([&] {
    host = RunProcess(game + " --nick Ev --create-room Oda --start War --wait-players 2 --seconds 12 --trace " + dir + "-host.jsonl");
  });
  // A head start for the host, whose room the guest joins by name.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  guest = RunProcess(game + " --nick Misafir --join-room Oda --seconds 11 --trace " + dir + "-guest.jsonl");
  // Joining first makes host safe to read and keeps the server up until both games have exited.
  hostThread.join();
  StopServer(serverPid);

  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_EQ(guest.exitCode, 0) << guest.err;
  auto hostOwners = TankOwners(dir + "-host.jsonl");
  auto guestOwners = TankOwners(dir + "-guest.jsonl");
  EXPECT_EQ(hostOwners.size(), 2u);
  // Equal sets mean that both games saw tanks of the same two owners, not just two each.
  EXPECT_EQ(guestOwners, hostOwners);
  system(("rm -rf " + dir + " " + dir + "-host.jsonl " + dir + "-guest.jsonl").c_str());
}

}  // namespace zirh::test
