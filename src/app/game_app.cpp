// Running the game: content, world, trace, the mode, and the frame loop.
#include "app/game_app.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/online_flow.h"
#include "match/launch_choice.h"
#include "platform/net/room_service.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"

namespace zirh::app {

namespace {

std::shared_ptr<Content> LoadContent(const std::string& dir) {
  auto content = Content::Load(dir);
  auto errors = Content::Validate(content);
  if (!errors.empty()) {
    std::string all;
    for (auto& e : errors) all += "\n  " + e;
    throw DataError("the content has " + std::to_string(errors.size()) + " problem(s):" + all);
  }
  return content;
}

}  // namespace

int RunGame(const AppOptions& o) {
  std::shared_ptr<Content> content;
  try {
    content = LoadContent(o.content);
  } catch (const DataError& e) {
    std::cerr << "zirh: " << e.what() << "\n";
    return 3;
  }
  if (!o.headless) {
    std::cerr << "zirh: the window is not available in this build; run with --headless\n";
    return 2;
  }

  World world(content, o.seed, "zirh");
  std::ofstream traceFile;
  std::ostream* trace = nullptr;
  if (o.trace == "-") {
    trace = &std::cout;
  } else if (!o.trace.empty()) {
    traceFile.open(o.trace);
    if (!traceFile) {
      std::cerr << "zirh: cannot write the trace file '" << o.trace << "'\n";
      return 2;
    }
    trace = &traceFile;
  }
  if (trace) world.traceSink = [trace](const nlohmann::json& e) { *trace << e.dump() << "\n" << std::flush; };

  if (!o.tank.empty() || !o.bullet.empty()) world.Service<LaunchChoice>() = LaunchChoice{o.tank, o.bullet};
  RoomService& room = RoomService::Of(world);
  if (!o.nick.empty()) room.SetNickName(o.nick);

  std::unique_ptr<OnlineFlow> online;
  const std::string firstScene = o.scene.empty() ? "Loading" : o.scene;
  try {
    if (o.online) {
      online = std::make_unique<OnlineFlow>(world, o);
      if (!online->Start()) return 4;
      if (!o.scene.empty()) world.LoadSceneNow(o.scene);
    } else {
      room.SetOfflineMode(true);
      room.CreateRoom("offline");
      world.LoadSceneNow(firstScene);
    }
  } catch (const DataError& e) {
    std::cerr << "zirh: " << e.what() << "\n";
    return 3;
  }

  const float dt = o.frameTime > 0 ? o.frameTime : 1.0f / 60.0f;
  const bool realTime = o.online && o.frameTime <= 0;
  auto next = std::chrono::steady_clock::now();
  while (world.clock().time() < o.seconds - 1e-6) {
    world.Frame(dt);
    if (online) {
      online->Step();
      if (online->failed()) return 4;
    }
    if (realTime) {
      // Online peers run on the wall clock so their messages meet in time.
      next += std::chrono::microseconds(static_cast<int64_t>(dt * 1e6));
      std::this_thread::sleep_until(next);
    }
  }
  size_t errors = world.log().Count(LogLevel::Error);
  if (errors > 0) {
    std::cerr << "zirh: the run logged " << errors << " error(s); see above\n";
    return 1;
  }
  return 0;
}

}  // namespace zirh::app
