// Remote calls named by their handler: the wire name comes from the registration, the arguments
// travel as the handler's parameter types, and an unregistered handler is an error, not a send.
#include "platform/net/network_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/net/room_service.h"
#include "platform/scene/content.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh::test {

// Two handlers in the same virtual slot of two classes: only the type tells their keys apart.
class ProbeUnit : public Component {
  ZIRH_COMPONENT(ProbeUnit)
 public:
  virtual void RPC_Hit(float amount) { log.push_back("hit " + std::to_string(amount)); }
  // Left out of Describe on purpose: the last test calls it to see a handler with no wire name
  // refused.
  void RPC_Unregistered(int) { log.push_back("unregistered"); }
  std::vector<std::string> log;
};

class ProbeCrate : public ProbeUnit {
  ZIRH_COMPONENT(ProbeCrate)
 public:
  // Overrides the base's handler but is registered under a name of its own, so one function can be
  // reached by two wire names.
  void RPC_Hit(float amount) override { log.push_back("crate " + std::to_string(amount)); }
};

class ProbeMine : public Component {
  ZIRH_COMPONENT(ProbeMine)
 public:
  // Same name and signature as ProbeUnit's handler in an unrelated class, so a lookup that ignored
  // the class would mix the two up.
  virtual void RPC_Hit(float amount) { log.push_back("mine " + std::to_string(amount)); }
  void RPC_Arm(std::string who, int delay, bool loud) { log.push_back("arm " + who + " " + std::to_string(delay) + (loud ? " loud" : "")); }
  std::vector<std::string> log;
};

void ProbeUnit::Describe(TypeBuilder<ProbeUnit>& t) { t.Rpc("RPC_Hit", &ProbeUnit::RPC_Hit); }
ZIRH_REGISTER_COMPONENT(ProbeUnit, Component)
void ProbeCrate::Describe(TypeBuilder<ProbeCrate>& t) { t.Rpc("RPC_CrateHit", &ProbeCrate::RPC_Hit); }
ZIRH_REGISTER_COMPONENT(ProbeCrate, ProbeUnit)
void ProbeMine::Describe(TypeBuilder<ProbeMine>& t) { t.Rpc("RPC_MineHit", &ProbeMine::RPC_Hit).Rpc("RPC_Arm", &ProbeMine::RPC_Arm); }
ZIRH_REGISTER_COMPONENT(ProbeMine, Component)

namespace {

struct NetworkViewTest : ::testing::Test {
  std::shared_ptr<Content> content = std::make_shared<Content>();
  std::unique_ptr<World> world;
  std::vector<nlohmann::json> rpcs;

  void SetUp() override {
    content->AddTemplate("Unit", nlohmann::json::parse(
                                     R"({"components": [{"type": "NetworkView"}, {"type": "ProbeCrate"}, {"type": "ProbeMine"}]})"));
    world = std::make_unique<World>(content, 1, "machine");
    world->log().echo = false;
    world->traceSink = [this](const nlohmann::json& e) {
      // Keeps the rpc events alone, so the tests can count calls without the events of spawning or
      // room changes.
      if (e["event"] == "rpc") rpcs.push_back(e);
    };
    RoomService& room = RoomService::Of(*world);
    // An offline room stands in for a server. CreateRoom takes effect at once, so the tests can
    // spawn and call without running a frame first.
    room.SetOfflineMode(true);
    room.CreateRoom("offline");
  }
  GameObject& Unit() { return *RoomService::Of(*world).Instantiate("Unit", {}, 0); }
};

TEST_F(NetworkViewTest, CallsTravelUnderTheirHandlersOwnWireName) {
  GameObject& unit = Unit();
  auto* view = unit.GetComponent<NetworkView>();
  view->RPC(&ProbeCrate::RPC_Hit, RpcTarget::All, 2.5f);
  view->RPC(&ProbeMine::RPC_Hit, RpcTarget::All, 1.0f);
  // The unit carries a ProbeCrate, but the pointer's class is ProbeUnit, and that class picks the
  // name: "RPC_Hit", not "RPC_CrateHit".
  view->RPC(&ProbeUnit::RPC_Hit, RpcTarget::All, 3.0f);
  ASSERT_EQ(rpcs.size(), 3u);
  EXPECT_EQ(rpcs[0]["name"], "RPC_CrateHit");
  EXPECT_EQ(rpcs[1]["name"], "RPC_MineHit");
  EXPECT_EQ(rpcs[2]["name"], "RPC_Hit");
  // Dispatch stays by wire name: the crate's override runs for the base's name too.
  EXPECT_EQ(unit.GetComponent<ProbeCrate>()->log, (std::vector<std::string>{"crate 2.500000", "crate 3.000000"}));
  // One entry from three calls: the two hits meant for the crate did not reach the mine, although
  // its method is also called RPC_Hit.
  EXPECT_EQ(unit.GetComponent<ProbeMine>()->log, (std::vector<std::string>{"mine 1.000000"}));
}

TEST_F(NetworkViewTest, ArgumentsTravelAsTheHandlersParameterTypes) {
  GameObject& unit = Unit();
  auto* view = unit.GetComponent<NetworkView>();
  const char* who = "Oyuncu";
  // Neither who nor delay has the handler's exact type: const char* has to become std::string, and
  // short has to become int.
  const short delay = 3;
  view->RPC(&ProbeCrate::RPC_Hit, RpcTarget::All, 2);  // an integer for a float
  view->RPC(&ProbeMine::RPC_Arm, RpcTarget::All, who, delay, true);
  ASSERT_EQ(rpcs.size(), 2u);
  // The int 2 must be turned into a float before it is written as JSON; otherwise it would be
  // traced as an integer.
  EXPECT_TRUE(rpcs[0]["args"][0].is_number_float()) << rpcs[0].dump();
  EXPECT_EQ(rpcs[1]["args"], nlohmann::json::parse(R"(["Oyuncu", 3, true])"));
  EXPECT_EQ(unit.GetComponent<ProbeMine>()->log, (std::vector<std::string>{"arm Oyuncu 3 loud"}));
  // Both calls found a handler that took their arguments; a mismatch could otherwise go unnoticed
  // as a dropped call.
  EXPECT_EQ(RoomService::Of(*world).rpcsDropped(), 0u);
}

TEST_F(NetworkViewTest, UnregisteredHandlerIsAnErrorNamingItsClassAndSendsNothing) {
  GameObject& unit = Unit();
  unit.GetComponent<NetworkView>()->RPC(&ProbeUnit::RPC_Unregistered, RpcTarget::All, 1);
  EXPECT_TRUE(rpcs.empty());
  // The refusal covers the local copy too: RpcTarget::All would otherwise run the handler here.
  EXPECT_TRUE(unit.GetComponent<ProbeCrate>()->log.empty());
  // Joins the text of the error records, so the checks below do not depend on how many there are
  // or on their order.
  std::string errors;
  for (auto& r : world->log().records())
    if (r.level == LogLevel::Error) errors += r.text;
  EXPECT_NE(errors.find("zirh::test::ProbeUnit"), std::string::npos) << errors;
  EXPECT_NE(errors.find("not sent"), std::string::npos) << errors;
}

}  // namespace
}  // namespace zirh::test
