// Timed self-removal, locally and over the room service.
#include "combat/auto_destroy.h"

#include "game/game_fixture.h"

namespace zirh::test {

// Runs one offline world with two templates that remove themselves after 0.5 s, one local and one
// spawned through the room service. It checks the timing through Ref handles that turn false on
// removal, and the network path through the RPC_Destroy call in the trace.
TEST_F(GameFixture, AutoDestroyRemovesAfterItsDelay) {
  auto content = std::make_shared<Content>(*ProjectContent());
  content->AddTemplate("Local", nlohmann::json::parse(R"({"components": [{"type": "AutoDestroy", "delay": 0.5, "useNetwork": false}]})"));
  content->AddTemplate("Networked", nlohmann::json::parse(
                                        R"({"components": [{"type": "NetworkView"}, {"type": "AutoDestroy", "delay": 0.5}]})"));
  World w(content, 1, "auto");
  w.log().echo = false;
  std::vector<nlohmann::json> events;
  w.traceSink = [&](const nlohmann::json& e) { events.push_back(e); };
  RoomService::Of(w).SetOfflineMode(true);
  Ref<GameObject> local(w.Instantiate("Local"));
  Ref<GameObject> networked(RoomService::Of(w).Instantiate("Networked", {}, 0));
  w.RunFor(0.3);
  Ref<GameObject> later(w.Instantiate("Local"));  // counts from its own start
  // The world is now at 0.55 s, past the first two deadlines, while the later copy is only 0.25 s
  // old.
  w.RunFor(0.25);
  EXPECT_FALSE(local);
  EXPECT_FALSE(networked);
  EXPECT_TRUE(later);
  w.RunFor(0.3);
  EXPECT_FALSE(later);
  bool sentDestroy = false;
  for (auto& e : events) sentDestroy |= e["event"] == "rpc" && e["name"] == "RPC_Destroy";
  EXPECT_TRUE(sentDestroy);
}

}  // namespace zirh::test
