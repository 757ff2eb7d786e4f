// A machine running the project's own content offline, as the headless game does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "match/game_manager.h"
#include "match/launch_choice.h"
#include "platform/net/room_service.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"
#include "ui/display_settings.h"

namespace zirh::test {

// The killfeed lines a trace sent, as killer | icon | victim.
inline std::vector<std::string> KillfeedLines(const std::vector<nlohmann::json>& trace) {
  std::vector<std::string> out;
  for (auto& e : trace)
    if (e["event"] == "rpc" && e["name"] == "RPC_CreateKillfeed")
      out.push_back(e["args"][0].get<std::string>() + " | " + e["args"][1].get<std::string>() + " | " +
                    e["args"][2].get<std::string>());
  return out;
}

// The project's content, read once for the whole test program.
inline std::shared_ptr<const Content> ProjectContent() {
  static std::shared_ptr<const Content> content = Content::Load(ZIRH_SOURCE_DIR "/content");
  return content;
}

struct GameFixture : ::testing::Test {
  std::unique_ptr<World> world;
  std::vector<nlohmann::json> trace;
  // Where the display choices are kept; by default nowhere.
  std::filesystem::path displaySettingsFile;

  // An offline machine in its local room; loads the scene when one is given.
  World& Start(const std::string& scene = {}, uint64_t seed = 1, const std::string& tank = {},
               const std::string& bullet = {}) {
    world = std::make_unique<World>(ProjectContent(), seed, "machine");
    world->log().echo = false;
    world->traceSink = [this](const nlohmann::json& e) { trace.push_back(e); };
    world->Service<DisplaySettings>(displaySettingsFile);
    if (!tank.empty() || !bullet.empty()) world->Service<LaunchChoice>() = LaunchChoice{tank, bullet};
    auto& room = RoomService::Of(*world);
    room.SetOfflineMode(true);
    room.CreateRoom("offline");
    if (!scene.empty()) world->LoadSceneNow(scene);
    return *world;
  }
  GameManager* gm() { return GameManager::Instance(*world); }
  // The spawns of the trace, by template name, in order.
  std::vector<nlohmann::json> Spawns(const std::string& templateName = {}) const {
    std::vector<nlohmann::json> out;
    for (auto& e : trace)
      if (e["event"] == "spawn" && (templateName.empty() || e["template"] == templateName)) out.push_back(e);
    return out;
  }
  void ExpectNoErrors() {
    for (auto& r : world->log().records())
      EXPECT_NE(r.level, LogLevel::Error) << r.text;
  }
};

}  // namespace zirh::test
