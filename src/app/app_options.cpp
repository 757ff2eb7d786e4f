// Parsing and checking the zirh command line.
#include "app/app_options.h"

#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

namespace zirh::app {

// Defaults go into the options before the parse, so an option left out keeps its earlier value.
// CLI checks a value on its own as it parses; rules that join several options are tested
// afterwards, once all values are in.
std::optional<int> ParseOptions(int argc, char** argv, AppOptions& o) {
  CLI::App cli{"Zırh: a top-down tank battle game. Without options it opens the game's window."};
  cli.add_flag("--headless", o.headless, "Run without a window or audio device (tests, bots, benchmarks)");
  // The built-in folder is used only when the variable is not set at all; --content, parsed later,
  // replaces either.
  const char* envContent = std::getenv("ZIRH_CONTENT");
  o.content = envContent ? envContent : ZIRH_DEFAULT_CONTENT;
  // The default shown by --help is captured at this call, so o.content must already hold its
  // value.
  cli.add_option("--content", o.content, "The content folder (templates, scenes, sprites, sounds); also ZIRH_CONTENT")
      ->capture_default_str();
  cli.add_option("--scene", o.scene, "Start in this scene instead of \"Loading\" (for example War)");
  cli.add_option("--seconds", o.seconds, "Headless: stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
  // The range applies only to a value given on the command line; left out, frameTime stays 0,
  // which measures real time.
  cli.add_option("--frame-time", o.frameTime, "A fixed frame time in seconds, for reproducible runs")
      ->check(CLI::Range(0.001, 0.25));
  cli.add_option("--seed", o.seed, "Seed of the world's random draws");
  cli.add_option("--tank", o.tank, "The tank chosen in the garage, as its selection name (e.g. \"Gelişmiş Tank\")");
  cli.add_option("--bullet", o.bullet, "The bullet kind chosen in the garage (e.g. \"Normal Mermi\")");
  cli.add_option("--trace", o.trace, "Write one JSON object per line for scene loads, spawns, removals, remote calls "
                                     "and what the player saw (menus, pop-ups, clicks, results, chat, killfeed) to this "
                                     "file (- for standard output)");
  cli.add_option("--input", o.input, "Play the player's input from this script of JSON lines (keys, text, clicks, "
                                     "pointer, waits for trace events); the run ends with it unless --seconds is given");
  cli.add_option("--nick", o.nick, "The nick name in rooms");
  cli.add_flag("--autopilot", o.autopilot, "The player's tank drives, aims, fires and repairs by itself, through the "
                                           "same pad a player presses (offline or online, headless or in a window)");
  cli.add_flag("--online", o.online, "Play online through zirh-server instead of offline");
  cli.add_option("--server", o.server, "Online: the room server as HOST:PORT")->capture_default_str();
  cli.add_option("--game-version", o.gameVersion, "Online: the game version the room server must speak");
  cli.add_option("--create-room", o.createRoom, "Online, headless: create this room, wait for players, start a scene");
  cli.add_option("--join-room", o.joinRoom, "Online, headless: join this room and follow its host");
  cli.add_option("--start", o.startScene, "Online, with --create-room: the scene the host loads for the room");
  cli.add_option("--wait-players", o.waitPlayers, "Online, with --create-room: players to wait for before starting")
      ->check(CLI::Range(1, 64));
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of frame --frames to this file and exit (implies --headless)");
  cli.add_option("--frames", o.frames, "With --screenshot: the frame to capture")->check(CLI::Range(1, 100000));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives here as an exception too: exit prints the help and returns 0, or prints the
    // error and returns another code.
    return cli.exit(e);
  }
  auto fail = [](const std::string& m) {
    std::cerr << "zirh: " << m << "\n";
    return std::optional<int>(2);
  };
  // This must come before the headless check below, which lets a screenshot run go without
  // --seconds. RunGame stops when its frame count equals frames, so 0 would end the run before
  // anything was drawn; 1 captures the first frame.
  if (!o.screenshot.empty()) {
    o.headless = true;
    if (o.frames == 0) o.frames = 1;
  }
  if (!o.online && (!o.createRoom.empty() || !o.joinRoom.empty()))
    return fail("--create-room and --join-room need --online");
  if (!o.createRoom.empty() && !o.joinRoom.empty()) return fail("give either --create-room or --join-room, not both");
  if (!o.createRoom.empty() && o.startScene.empty()) return fail("--create-room needs --start SCENE");
  // Without a window there is nothing to close, so a headless run needs an end of its own: a time,
  // a captured frame or the end of a script.
  if (o.headless && o.seconds <= 0 && o.screenshot.empty() && o.input.empty())
    return fail("headless runs need --seconds S (how long to run) or --input FILE (run until the script ends)");
  return std::nullopt;
}

}  // namespace zirh::app
