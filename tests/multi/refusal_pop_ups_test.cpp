// The room server's refusals reach the player as pop-ups: a real room server with tight limits
// refuses a second connection from one address, a player's spawns over its bound, and a flood
// of spawns over its rate, and the machine's pop-up names why.
#include <functional>

#include "multi/multi_fixture.h"
#include "platform/scene/world.h"
#include "ui/pop_up.h"

namespace zirh::test {
namespace refusal_pop_ups_test {

struct Limits {
  const char* popUp;
  std::function<void(server::RoomServerConfig&)> limit;
};

void PrintTo(const Limits& limits, std::ostream* out) { *out << limits.popUp; }

struct RefusalPopUpsTest : MultiFixture, ::testing::WithParamInterface<Limits> {
  RefusalPopUpsTest() : MultiFixture(Tight()) {}
  static server::RoomServerConfig Tight() {
    server::RoomServerConfig cfg = Config(2000);
    GetParam().limit(cfg);
    return cfg;
  }
  std::vector<nlohmann::json> trace;
  // A machine with the persistent root (match controller and pop-ups), its trace recorded.
  Machine& Player(const std::string& nick, const std::string& address = {}) {
    return AddMachine(nick, address, [this](World& w) {
      w.traceSink = [this](const nlohmann::json& e) { trace.push_back(e); };
      w.Instantiate("DontDestroy");
    });
  }
  std::vector<std::string> PopUps() const {
    std::vector<std::string> names;
    for (auto& e : trace)
      if (e["event"] == "popup") names.push_back(e["name"]);
    return names;
  }
  void InRoom(Machine& m) {
    m.room().CreateRoom("Oda");
    ASSERT_TRUE(Until([&] { return m.notes.Saw("joined"); }));
  }
};

TEST_P(RefusalPopUpsTest, TheRefusalIsShownOnceAndNamed) {
  const std::string expected = GetParam().popUp;
  if (expected == "TooManyConnections") {
    AddMachine("Bir", "10.0.0.7");
    Machine& second = Player("İki", "10.0.0.7");
    EXPECT_EQ(second.notes.cause, DisconnectCause::TooManyConnections);
  } else {
    Machine& m = Player("Bir");
    InRoom(m);
    // A spawn every frame for 2.5 s: over a bound of one kept object, and over a rate of one a
    // second; the server repeats its notices, the window shows each once.
    for (int i = 0; i < 125; ++i) {
      m.room().Instantiate("Explosion1", {static_cast<float>(i % 10), 0, 0}, 0);
      Step();
    }
    ASSERT_NE(PopUp::Instance(*m.world), nullptr);
    EXPECT_TRUE(PopUp::Instance(*m.world)->popUpWindow->activeSelf());
  }
  EXPECT_EQ(PopUps(), std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RefusalPopUpsTest,
    ::testing::Values(Limits{"TooManyConnections", [](server::RoomServerConfig& c) { c.maxPeersPerAddress = 1; }},
                      Limits{"TooManySpawns", [](server::RoomServerConfig& c) { c.maxSpawns = 1; }},
                      Limits{"RateLimited", [](server::RoomServerConfig& c) { c.callRate = 1; }}),
    [](const ::testing::TestParamInfo<Limits>& info) { return std::string(info.param.popUp); });

}  // namespace refusal_pop_ups_test
}  // namespace zirh::test
