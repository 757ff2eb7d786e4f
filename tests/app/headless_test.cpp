// zirh --headless: traces of a map start, the garage's choice, and errors for bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/run_process.h"

namespace zirh::test {

// Runs the built game as a child process and judges it from outside, by exit code, standard error
// and the JSON trace. Tests that need only the finished run go through RunProcess and let the game
// end by itself, after --seconds or on a refused argument. StopMidRun serves the run that must be
// interrupted: it spawns the executable itself to hold its pid, and polls a trace file to learn
// when to send the signal. Files and folders made in /tmp or the temp directory carry the test's
// pid, so processes running side by side do not share them.
const std::string kExe = ZIRH_EXE;

TEST(HeadlessTest, WarTraceShowsManagerTankBotAndNametag) {
  auto r = RunProcess(kExe + " --headless --scene War --seed 1 --seconds 12 --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["event"], "scene");
  EXPECT_EQ(lines[0]["name"], "War");
  std::vector<nlohmann::json> spawns;
  nlohmann::json nametag;
  for (auto& l : lines) {
    if (l["event"] == "spawn") spawns.push_back(l);
    if (l["event"] == "rpc" && l["name"] == "RPC_ChangeNametag" && nametag.is_null()) nametag = l;
  }
  // Guards the indexing below. The order matters too: manager, then tank, then bot.
  ASSERT_GE(spawns.size(), 3u);
  EXPECT_EQ(spawns[0]["template"], "PlayerManager");
  EXPECT_EQ(spawns[1]["template"], "Tank-Blue");
  EXPECT_EQ(spawns[2]["template"], "Ally-Bot-Blue");
  float x = spawns[1]["position"][0], y = spawns[1]["position"][1];
  EXPECT_TRUE(x >= -27.5f && x <= -18.5f && y >= -18 && y <= -13) << spawns[1].dump();
  // The bot beside the tank's left side, a little behind (the tank faces up at its spawn).
  EXPECT_FLOAT_EQ(spawns[2]["position"][0].get<float>(), x - 0.98f);
  EXPECT_FLOAT_EQ(spawns[2]["position"][1].get<float>(), y - 0.15f);
  ASSERT_FALSE(nametag.is_null());
  EXPECT_EQ(nametag["args"][0], "Oyuncu");
  // The view ties the nametag to this tank: the call must come from the very object that was
  // spawned, not merely carry the right name.
  EXPECT_EQ(nametag["view"], spawns[1]["view"]);
  // The same seed gives the same run.
  auto again = RunProcess(kExe + " --headless --scene War --seed 1 --seconds 12 --trace -");
  // Compares the whole output byte for byte, so a trace value taken from the wall clock or from
  // unseeded randomness would fail here.
  EXPECT_EQ(again.out, r.out);
}

TEST(HeadlessTest, OfflineRefusesTanksAndBulletsTheOfflineGarageDoesNotOffer) {
  // Offline play has the four basic tanks and the standard shell only: nothing else runs.
  for (const char* choice : {"--tank 'Gelişmiş Tank'", "--bullet 'Füze Mermi'"}) {
    auto r = RunProcess(kExe + " --headless --scene War --seconds 2 " + choice + " --trace -");
    EXPECT_EQ(r.exitCode, 2) << choice;
    EXPECT_NE(r.err.find("not offered offline"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Tank-Op"), std::string::npos);
  }
  // The quotes are needed because the shell would read the < and > of the colour markup as
  // redirections.
  auto basic = RunProcess(kExe + " --headless --scene War --seconds 1 --tank '<color=#e74d3c>Güçlü Tank</color>' --trace -");
  ASSERT_EQ(basic.exitCode, 0) << basic.err;
  EXPECT_NE(basic.out.find("\"Tank-Red\""), std::string::npos);
}

TEST(HeadlessTest, BadArgumentsAndDataFailClearly) {
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--headless --scene War", "need --seconds"},
      {"--headless --seconds 1 --scene Nowhere", "no scene named 'Nowhere'"},
      {"--headless --seconds 1 --frame-time 5", "frame-time"},
      {"--headless --seconds 1 --content /nonexistent", "no content folder"},
      {"--headless --seconds 1 --join-room X", "need --online"},
  };
  for (auto& c : cases) {
    auto r = RunProcess(kExe + " " + c.args);
    // Only a nonzero code is asked for here; the message is what tells one refusal from another.
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  auto help = RunProcess(kExe + " --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(HeadlessTest, BrokenContentNamesFileObjectAndField) {
  std::string dir = "/tmp/zirh-broken-content-" + std::to_string(getpid());
  // The rm comes first because cp -r into an existing folder would nest the copy as a subfolder,
  // and sed would then miss its file. The replacement keeps the JSON valid, so only the field name
  // is wrong. sed also succeeds when nothing matched; the message expected below is what proves
  // the edit took place.
  std::string setup = "rm -rf " + dir + " && cp -r " + ZIRH_SOURCE_DIR "/content " + dir +
                      " && sed -i 's/\"moveSpeed\": [0-9.]*,/\"moveSpeeed\": 3,/' " + dir + "/templates/TankBase.json";
  ASSERT_EQ(system(setup.c_str()), 0);
  auto r = RunProcess(kExe + " --headless --seconds 1 --scene War --content " + dir);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("TankBase.json: object 'TankBase': component 'PlayerController': unknown field 'moveSpeeed'"),
            std::string::npos)
      << r.err;
  system(("rm -rf " + dir).c_str());
}

namespace headless_test {

// C linkage makes this the C library's variable even though it is declared inside a namespace.
extern "C" char** environ;

// Starts zirh with the arguments, lets it play until its trace shows the map, then signals it.
// Returns the exit status (-1: it died by the signal or did not end in 20 s) and the trace.
std::pair<int, std::string> StopMidRun(std::vector<std::string> args, int signal) {
  const auto trace = std::filesystem::temp_directory_path() /
                     ("zirh-stop-" + std::to_string(getpid()) + "-" + std::to_string(signal) + ".jsonl");
  // Two of the cases below share SIGTERM and therefore this file name; a leftover trace would
  // satisfy the wait for the scene at once.
  std::filesystem::remove(trace);
  args.insert(args.begin(), kExe);
  args.insert(args.end(), {"--trace", trace.string()});
  // The pointers refer into the strings of args, so args must not change from here until the
  // spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, kExe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return {-2, ""};
  auto read = [&] {
    std::ifstream in(trace);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Polls up to 400 times, 50 ms apart: about 20 s.
  auto until = [](auto done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  // The signal must reach a game that is already on the map, not one still starting up.
  until([&] { return read().find("\"scene\"") != std::string::npos; });
  kill(pid, signal);
  int status = 0;
  until([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return {-1, read()};
  }
  std::string text = read();
  std::filesystem::remove(trace);
  return {WEXITSTATUS(status), text};
}

TEST(HeadlessTest, StopSignalsEndTheRunCleanlyInEveryMode) {
  // Named by the process: suites of other checkouts may run at the same time.
  const std::string script =
      (std::filesystem::temp_directory_path() / ("zirh-stop-await-" + std::to_string(getpid()) + ".jsonl")).string();
  std::ofstream(script) << R"({"await": {"event": "match", "result": "victory"}, "within": 9999})" << "\n";
  // Each mode gets an end far off (9999 s, 100000 frames, or a victory awaited for 9999 s), so
  // that the signal is what ends the run.
  struct Case {
    const char* mode;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {"headless", {"--headless", "--scene", "War", "--seconds", "9999"}, SIGTERM},
      {"screenshot", {"--scene", "War", "--screenshot", "/dev/null", "--frames", "100000"}, SIGINT},
      {"script", {"--headless", "--scene", "War", "--input", script}, SIGTERM},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto [code, trace] = StopMidRun(c.args, c.signal);
    // The shell's convention for signals, but returned as a normal exit: 143 for SIGTERM (15), 130
    // for SIGINT (2).
    EXPECT_EQ(code, 128 + c.signal) << "not stopped cleanly by the signal";
    // The trace was written to its end: every line is whole.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_NO_THROW(Lines(trace));
  }
  std::filesystem::remove(script);
}

}  // namespace headless_test
}  // namespace zirh::test
