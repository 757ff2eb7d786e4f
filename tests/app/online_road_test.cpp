// The online road end to end, as two players take it: a real zirh-server on loopback and two
// headless games driven by scripts, from "Loading" through registration, a room created with an
// empty name and joined from the list, the host's map choice, the match with both tanks firing,
// to the host leaving and the guest staying on as the new host.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/run_process.h"
#include "app/server_process.h"

namespace zirh::test {
namespace online_road_test {

std::vector<nlohmann::json> TraceOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  return Lines(all.str());
}

// The events of a kind, and of those the ones with these keys.
std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace, const nlohmann::json& keys) {
  std::vector<nlohmann::json> out;
  for (const auto& e : trace) {
    bool all = true;
    for (auto& [k, v] : keys.items()) all = all && e.contains(k) && e[k] == v;
    if (all) out.push_back(e);
  }
  return out;
}

// Scenes and menus in the order the player saw them, each once in a row.
std::vector<std::string> Road(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> road;
  for (const auto& e : trace) {
    if (e["event"] != "scene" && e["event"] != "menu") continue;
    std::string step = e["event"].get<std::string>() + " " + e["name"].get<std::string>();
    if (road.empty() || road.back() != step) road.push_back(step);
  }
  return road;
}

std::set<int> Owners(const std::vector<nlohmann::json>& trace, const std::string& templateName) {
  std::set<int> owners;
  for (const auto& e : Events(trace, {{"event", "spawn"}, {"template", templateName}})) owners.insert(e["owner"].get<int>());
  return owners;
}

bool Contains(const std::vector<std::string>& road, const std::vector<std::string>& steps) {
  size_t at = 0;
  for (const std::string& step : road)
    if (at < steps.size() && step == steps[at]) ++at;
  return at == steps.size();
}

std::string Joined(const std::vector<std::string>& road) {
  std::string s;
  for (auto& r : road) s += r + " | ";
  return s;
}

TEST(OnlineRoadTest, TwoPlayersRegisterMeetInARoomPlayAndTheGuestStaysAsHost) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << "zirh-server did not start; see " << server.dir / "server.log";
  const std::string scripts = std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/";
  const auto hostTrace = server.dir / "host.jsonl", guestTrace = server.dir / "guest.jsonl";
  const std::string run = " --frame-time 0.02 --input ";
  ProcessResult host, guest;
  std::thread hostThread([&] {
    host = RunProcess(server.Game("ayse") + " --seed 1" + run + scripts + "online_host.jsonl --trace " + hostTrace.string());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  guest = RunProcess(server.Game("burak") + " --seed 2" + run + scripts + "online_guest.jsonl --trace " + guestTrace.string());
  hostThread.join();
  ASSERT_EQ(host.exitCode, 0) << host.err;
  ASSERT_EQ(guest.exitCode, 0) << guest.err;

  auto a = TraceOf(hostTrace), b = TraceOf(guestTrace);
  // Both start in "Loading", go online, register and reach the title menu.
  const std::vector<std::string> way{"scene Loading", "scene SampleScene", "menu SelectMode", "menu Account",
                                     "menu Title",    "menu PlayMenu",     "menu Room",       "scene Defend"};
  EXPECT_TRUE(Contains(Road(a), way)) << Joined(Road(a));
  EXPECT_TRUE(Contains(Road(b), way)) << Joined(Road(b));
  EXPECT_EQ(Road(a).front(), "scene Loading");

  // The room's name came from an empty field; the guest saw it in the list.
  auto rooms = Events(b, {{"event", "rooms"}, {"count", 1}});
  ASSERT_FALSE(rooms.empty());
  const std::string roomName = rooms.front()["rooms"][0]["name"];
  ASSERT_EQ(roomName.size(), std::string("Yeni Oda 123").size()) << roomName;
  EXPECT_EQ(roomName.rfind("Yeni Oda ", 0), 0u) << roomName;
  const int number = std::stoi(roomName.substr(9));
  EXPECT_TRUE(number >= 100 && number <= 999) << roomName;

  // Both player lists hold both nick names; only the host may choose and start.
  const nlohmann::json both = {"Ayse", "Burak"};
  auto hostList = Events(a, {{"event", "players"}, {"count", 2}});
  auto guestList = Events(b, {{"event", "players"}, {"count", 2}});
  ASSERT_FALSE(hostList.empty());
  ASSERT_FALSE(guestList.empty());
  EXPECT_EQ(hostList.front()["names"], both);
  EXPECT_EQ(guestList.front()["names"], both);
  EXPECT_TRUE(hostList.front()["host"].get<bool>());
  EXPECT_FALSE(guestList.front()["host"].get<bool>());

  // The host's map choice reached the guest, and that map was loaded on both.
  EXPECT_FALSE(Events(a, {{"event", "map"}, {"name", "Savunma"}}).empty());
  EXPECT_FALSE(Events(b, {{"event", "map"}, {"name", "Savunma"}}).empty());

  // Each saw both tanks and both players' shells.
  const std::set<int> players{1, 2};
  EXPECT_EQ(Owners(a, "Tank-Blue"), players);
  EXPECT_EQ(Owners(b, "Tank-Blue"), players);
  EXPECT_EQ(Owners(a, "PlayerBullet"), players);
  EXPECT_EQ(Owners(b, "PlayerBullet"), players);

  // The host left with the in-match control and is back at the title, signed in again; the
  // guest stayed on the map and became the host.
  EXPECT_FALSE(Events(a, {{"event", "click"}, {"widget", "Leave"}}).empty());
  auto aRoad = Road(a);
  EXPECT_TRUE(Contains(aRoad, {"scene Defend", "scene SampleScene", "menu Title"})) << Joined(aRoad);
  auto hostChange = Events(b, {{"event", "host"}, {"local", true}});
  ASSERT_EQ(hostChange.size(), 1u);
  EXPECT_EQ(hostChange.front()["nick"], "Burak");
  EXPECT_EQ(Road(b).back(), "scene Defend");
}

// The server goes away under a signed-out player in the menu: the player is told why and gets
// the mode choice back, to try again or to play offline.
TEST(OnlineRoadTest, ServerShutdownIsToldAndTheModeChoiceComesBack) {
  ServerProcess server;
  ASSERT_TRUE(server.ready()) << "zirh-server did not start; see " << server.dir / "server.log";
  const auto script = server.dir / "shutdown.jsonl", trace = server.dir / "trace.jsonl";
  std::ofstream(script) << R"({"await": {"event": "menu", "name": "SelectMode"}, "within": 10})" "\n"
                        << R"({"click": "CheckConnectionAndPlay"})" "\n"
                        << R"({"await": {"event": "menu", "name": "Account"}, "within": 20})" "\n"
                        << R"({"await": {"event": "popup", "name": "ServerShutdown"}, "within": 30})" "\n"
                        << R"({"await": {"event": "menu", "name": "SelectMode"}, "within": 5})" "\n";
  ProcessResult player;
  std::thread game([&] {
    player = RunProcess(server.Game("player") + " --frame-time 0.02 --input " + script.string() + " --trace " + trace.string());
  });
  // Stopped once the player is in the sign-in menu.
  for (int i = 0; i < 300; ++i) {
    std::ifstream in(trace);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().find(R"("name":"Account")") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  server.Stop();
  game.join();
  EXPECT_EQ(player.exitCode, 0) << player.err;
  auto popUps = Events(TraceOf(trace), {{"event", "popup"}});
  ASSERT_EQ(popUps.size(), 1u);
  EXPECT_EQ(popUps[0]["title"], "Bilgi");
}

}  // namespace online_road_test
}  // namespace zirh::test
