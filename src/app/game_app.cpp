// Running the game: content, world, trace, the mode, and the frame loop.
#include "app/game_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/input_script.h"
#include "app/online_flow.h"
#include "app/stop_signals.h"
#include "account/remembered_sign_in.h"
#include "lobby/launcher.h"
#include "match/launch_choice.h"
#include "platform/audio/audio.h"
#include "platform/input/event_pump.h"
#include "platform/cloud/requests_under_way.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/net/room_service.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"
#include "player/autopilot.h"
#include "platform/store/settings_store.h"
#include "ui/display_settings.h"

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
  const StopSignals stopSignals;
  // A malformed script stops the run before anything starts.
  std::unique_ptr<InputScript> script;
  if (!o.input.empty()) {
    try {
      script = std::make_unique<InputScript>(o.input);
    } catch (const ScriptError& e) {
      std::cerr << "zirh: " << e.what() << "\n";
      return 2;
    }
  }
  std::shared_ptr<Content> content;
  try {
    content = LoadContent(o.content);
  } catch (const DataError& e) {
    std::cerr << "zirh: " << e.what() << "\n";
    return 3;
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
  // The script's waits hear the trace's events, with or without a trace file.
  if (trace || script)
    world.traceSink = [trace, listener = script.get()](const nlohmann::json& e) {
      if (trace) *trace << e.dump() << "\n" << std::flush;
      if (listener) listener->Observe(e);
    };
  if (script) script->Begin(world);

  if (!o.tank.empty() || !o.bullet.empty()) world.Service<LaunchChoice>() = LaunchChoice{o.tank, o.bullet};
  world.Service<AutopilotSetting>().enabled = o.autopilot;
  // The player's display choices and remembered sign-in live in the user's settings file.
  world.Service<DisplaySettings>(SettingsStore::DefaultPath());
  world.Service<UserSignInStores>();
  RoomService& room = RoomService::Of(world);
  if (!o.nick.empty()) room.SetNickName(o.nick);

  std::unique_ptr<OnlineFlow> online;
  const std::string firstScene = o.scene.empty() ? "Loading" : o.scene;
  // The menu's launcher connects with these when the player chooses online play.
  std::string why;
  if (!ServerSettings(o, world.Service<ConnectSettings>(), why)) {
    std::cerr << "zirh: " << why << "\n";
    return 2;
  }
  try {
    if (o.online && (!o.createRoom.empty() || !o.joinRoom.empty())) {
      online = std::make_unique<OnlineFlow>(world, o);
      if (!online->Start()) return 4;
      if (!o.scene.empty()) world.LoadSceneNow(o.scene);
    } else if (!o.scene.empty()) {
      // A map started directly is played alone, in the offline room.
      room.SetOfflineMode(true);
      room.CreateRoom("offline");
      world.LoadSceneNow(firstScene);
    } else {
      // The menu: the player chooses online or offline play there.
      world.LoadSceneNow(firstScene);
    }
  } catch (const DataError& e) {
    std::cerr << "zirh: " << e.what() << "\n";
    return 3;
  }

  // A window to play in, or an offscreen surface for screenshots; plain headless runs draw nothing.
  Window window;
  const bool drawsForScript = o.headless && o.screenshot.empty() && script && script->takesScreenshots();
  const bool draws = !o.headless || !o.screenshot.empty() || drawsForScript;
  if (draws) {
    WindowOptions wo;
    wo.headless = o.headless;
    wo.width = o.width, wo.height = o.height;
    wo.fullscreen = o.fullscreen;
    std::string error;
    if (!window.Open(wo, error)) {
      std::cerr << "zirh: cannot open the window: " << error << " (run with --headless to play without one)\n";
      return 2;
    }
    Renderer::Of(world).SetTarget(&window);
  }
  if (!o.headless) {
    StartInputDevices();
    std::string error;
    if (!Audio::Of(world).OpenDevice(error)) world.log().Warning("no sound: {}", error);
  }

  const float fixedDt = o.frameTime > 0 ? o.frameTime : 1.0f / 60.0f;
  const bool realTime = (!o.headless || o.online) && o.frameTime <= 0;
  auto last = std::chrono::steady_clock::now();
  auto next = last;
  int frame = 0;
  const auto runStart = std::chrono::steady_clock::now();
  auto frameStart = runStart;
  double slowestMs = 0;
  std::string ended;  // what ended the run, should the script still have lines to play
  for (;;) {
    if (!o.screenshot.empty()) {
      if (frame == o.frames) {
        ended = "--frames " + std::to_string(o.frames);
        break;
      }
      if (frame + 1 == o.frames) Renderer::Of(world).CaptureNextFrame(o.screenshot);
    } else if (o.seconds > 0 && world.clock().time() >= o.seconds - 1e-6) {
      ended = fmt::format("--seconds {}", o.seconds);
      break;
    } else if (script && o.seconds <= 0 && script->finished()) {
      break;
    }
    if (StopSignals::received()) {
      ended = StopSignals::received() == SIGINT ? "SIGINT" : "SIGTERM";
      break;
    }
    if (!o.headless && !PumpEvents(world.Service<Input>())) {
      ended = "the window was closed";
      break;
    }
    if (auto* quit = world.FindService<QuitRequest>(); quit && quit->requested) {
      ended = "the player quit the game";
      break;
    }
    if (script) {
      script->Feed(world);
      if (script->failed()) break;
      // Headless, only the frames the script captures are drawn.
      if (drawsForScript) {
        Window* target = script->capturing() ? &window : nullptr;
        if (Renderer::Of(world).target() != target) Renderer::Of(world).SetTarget(target);
      }
    }
    // A frame that writes a screenshot is slow by its PNG, not by the game.
    const bool capturing = script && script->capturing();
    float dt = fixedDt;
    if (realTime && !o.headless) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    world.Frame(dt);
    ++frame;
    auto frameEnd = std::chrono::steady_clock::now();
    // The first second makes its pictures and texts; the slowest frame is one of play after it.
    if (frame > 60 && !capturing) slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
    if (online) {
      online->Step();
      if (online->failed()) return 4;
    }
    // Online peers run on the wall clock so their messages meet in time; with a fixed frame
    // time too, once the menu has connected to a server or while a request to the backend is
    // under way, so game-time waits match the peers' and the services' answers.
    const bool pacedOnline = realTime || (o.headless && (o.online || (!room.offlineMode() && room.IsConnected()) ||
                                                         RequestUnderWay::Count() > 0));
    if (!o.headless) {
      window.PaceFrame(world.clock().targetFrameRate);
    } else if (pacedOnline) {
      next = std::max(next + std::chrono::microseconds(static_cast<int64_t>(fixedDt * 1e6)),
                      std::chrono::steady_clock::now() - std::chrono::milliseconds(200));
      std::this_thread::sleep_until(next);
    }
    frameStart = std::chrono::steady_clock::now();
  }
  if (!o.headless) {
    // How the window kept up: frames a second, and the slowest frame's own work (pacing aside).
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    std::cerr << fmt::format("zirh: {} frames in {:.1f} s ({:.1f} a second), the slowest after the first second took {:.1f} ms, on the {} renderer\n",
                             frame, wall, wall > 0 ? frame / wall : 0.0, slowestMs, window.rendererName());
  }
  if (StopSignals::received()) {
    std::cerr << "zirh: stopped by " << ended << " at " << fmt::format("{:.2f}", world.clock().time()) << " s of game time\n";
    return StopSignals::exitCode();
  }
  if (script) {
    if (!script->finished()) script->RunEnded(world.clock().time(), ended);
    if (script->failed()) {
      std::cerr << "zirh: " << script->failure() << "\n";
      return 1;
    }
  }
  if (!o.screenshot.empty()) {
    auto& renderer = Renderer::Of(world);
    if (!renderer.captured() || !renderer.captureError().empty()) {
      std::cerr << "zirh: no screenshot written to '" << o.screenshot << "': " << renderer.captureError() << "\n";
      return 1;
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
