// The zirh command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zirh::app {

struct AppOptions {
  bool headless = false;
  std::string content;       // the content folder
  std::string scene;         // the first scene; "Loading" when empty
  double seconds = 0;        // headless: how long to run (0: until the window closes)
  float frameTime = 0;       // fixed frame time; 0 measures real time
  uint64_t seed = 1;
  std::string tank, bullet;  // the garage's choice
  std::string trace;         // trace file, "-" for standard output
  std::string input;         // a script of the player's input (JSON lines)
  std::string nick;          // the room service nick name
  bool autopilot = false;    // the player's tank drives itself
  // Online play.
  bool online = false;
  std::string server = "127.0.0.1:47770";
  std::string gameVersion;
  std::string createRoom, joinRoom, startScene;
  int waitPlayers = 1;
  // Screenshots.
  std::string screenshot;
  int frames = 0;
};

// Parses argv; returns an exit code to stop with (0 after --help), or nothing to run.
std::optional<int> ParseOptions(int argc, char** argv, AppOptions& options);

}  // namespace zirh::app
