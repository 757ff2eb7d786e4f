// zirh --input: a script plays War as a player (chat, drive, fire, a kill, the victory) and the
// trace shows it; clicks, waits and runs that fail stop with exit 1 naming the line; malformed
// lines stop before the run with exit 2; the README's example wins War.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/run_process.h"

namespace zirh::test {

namespace {

namespace fs = std::filesystem;

// Writes input scripts into a folder of the test's own, plays them in a headless game and reads
// the outcome from exit code, standard error and trace. The fixture makes and removes that folder
// around each test; Write puts a script there and returns the path for the command line, and First
// picks events out of the parsed trace. The exit codes carry the contract: 0 for a script played
// to its end, 1 for a failure during the run, 2 for a script refused before it. Seed and frame
// time are fixed in kRun, so exact positions and times can be asserted.
const std::string kExe = ZIRH_EXE;
const std::string kRun = kExe + " --headless --frame-time 0.02 --seed 1";

struct InputScriptTest : ::testing::Test {
  // Set anew for each test, as gtest builds a fixture object per test; pid and test name together
  // keep the folders apart.
  fs::path dir = fs::temp_directory_path() / ("zirh-input-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears leftovers first: create_symlink throws when the link already exists.
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // game is started.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // The project's content with War replaced by a small map: one enemy 8 m in front of where the
  // player's tank spawns with seed 1.
  std::string SmallWarContent() {
    // "scenes" is a real folder holding War.json alone, while the other parts are links to the
    // project's content. Writing here therefore leaves the project's own War untouched.
    fs::path content = dir / "content";
    fs::create_directories(content / "scenes");
    for (const char* part : {"templates", "sprites", "data", "layers.json"})
      fs::create_symlink(fs::path(ZIRH_SOURCE_DIR) / "content" / part, content / part);
    std::ofstream(content / "scenes" / "War.json") << R"({"objects": [
      {"template": "DontDestroy"},
      {"template": "Lvl 1 Enemy", "name": "Enemy", "position": [-27.5, -10]}]})";
    return content.string();
  }
};

// Returns the first event that holds all the given keys with equal values; its other keys are
// ignored. The pointer leads into trace and is valid only while that vector lives unchanged;
// nullptr means no match. contains() is asked first because operator[] on a const object must not
// be given a missing key.
const nlohmann::json* First(const std::vector<nlohmann::json>& trace, const nlohmann::json& keys) {
  for (auto& e : trace) {
    bool all = true;
    for (auto& [k, v] : keys.items()) all = all && e.contains(k) && e[k] == v;
    if (all) return &e;
  }
  return nullptr;
}

TEST_F(InputScriptTest, PlaysWarAsAPlayerChatDriveFireKillVictory) {
  std::string content = SmallWarContent();
  std::string shot = (dir / "shot.png").string();
  // The fire button of the on-screen pad lies at (1130, 570) on the reference canvas.
  std::string script = Write("war.jsonl", R"({"await": {"event": "spawn", "template": "Tank-Blue"}, "within": 5}
{"at": 0.3, "click": "ToggleChat"}
{"at": 0.4, "text": "merhaba"}
{"at": 0.5, "press": "Return"}
{"await": {"event": "chat", "line": "<color=#dcdde1>Oyuncu</color>: merhaba"}, "within": 2}
{"at": 0.1, "click": "ToggleChat"}
{"at": 0.2, "screenshot": ")" + shot + R"("}
{"at": 0.2, "key": "Up", "down": true}
{"at": 0.7, "key": "Up", "down": false}
{"at": 0.7, "pointer": [1130, 570], "down": true}
{"await": {"event": "killfeed", "killer": "Oyuncu"}, "within": 20}
{"await": {"event": "match", "result": "victory"}, "within": 5}
)");
  auto r = RunProcess(kRun + " --scene War --content " + content + " --input " + script + " --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto trace = Lines(r.out);
  for (auto& e : trace) ASSERT_TRUE(e.contains("t")) << e.dump();

  const nlohmann::json* tank = First(trace, {{"event", "spawn"}, {"template", "Tank-Blue"}});
  ASSERT_NE(tank, nullptr);
  // The small map depends on this spawn: the enemy at y -10 is straight ahead of a tank at y -18
  // with the same x. Another spawn would make the later checks meaningless, so the test stops
  // here.
  ASSERT_EQ(tank->at("position"), nlohmann::json({-27.5, -18.0, 0.0})) << "the enemy stands in front of this spawn";
  const nlohmann::json* chat = First(trace, {{"event", "chat"}});
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->at("line"), "<color=#dcdde1>Oyuncu</color>: merhaba");
  int clicks = 0;
  // The script clicks "ToggleChat", while the trace names the widget "ChatButton".
  for (auto& e : trace) clicks += e["event"] == "click" && e["widget"] == "ChatButton";
  EXPECT_EQ(clicks, 2) << "opened and closed the chat";

  // Driven 0.5 s straight ahead, then fired from the pad: shells leave well ahead of the spawn.
  const nlohmann::json* shell = First(trace, {{"event", "spawn"}, {"template", "PlayerBullet"}});
  ASSERT_NE(shell, nullptr);
  // The pointer goes down 0.7 s after the awaited chat line, so no shell may come earlier.
  EXPECT_GT(shell->at("t").get<double>(), chat->at("t").get<double>() + 0.7);
  EXPECT_FLOAT_EQ(shell->at("position")[0].get<float>(), -27.5f);
  // The barrel's end lies 0.75 m ahead of the tank; half a second of driving adds more than 1 m.
  EXPECT_GT(shell->at("position")[1].get<float>(), -18.0f + 0.75f + 1.0f) << "the tank drove forward before firing";

  const nlohmann::json* kill = First(trace, {{"event", "killfeed"}});
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ(kill->at("killer"), "Oyuncu");
  EXPECT_EQ(kill->at("victim"), "<color=#e74c3c>Düşman Tankı</color>");
  const nlohmann::json* result = First(trace, {{"event", "match"}});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->at("result"), "victory");
  // The only enemy's death decides the match, so kill and victory carry the same time.
  EXPECT_EQ(result->at("t"), kill->at("t"));
  // Allows two more frames of 0.02 s after the victory.
  EXPECT_LE(trace.back()["t"].get<double>(), kill->at("t").get<double>() + 0.05) << "the run ended with the script";

  std::ifstream png(shot, std::ios::binary);
  // A PNG file starts with one non-ASCII byte followed by the letters "PNG", hence the comparison
  // from the second byte. If the file is missing, the zeros stay and the check fails.
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG") << "the screenshot line wrote " << shot;
}

TEST_F(InputScriptTest, FailuresDuringTheRunStopItWithExitOneNamingTheLine) {
  // The second script begins with an empty line to show that blank lines count in the reported
  // number. It also needs the js delimiter, because the )" after GG would end a plain raw string.
  struct Case {
    std::string script, args, message;
  } cases[] = {
      {R"({"at": 0.5, "click": "emailLoginField"})", "",
       "line 1: click \"emailLoginField\": no widget 'emailLoginField' on screen; a click reaches: ChatButton, Up"},
      {"\n" R"js({"at": 0.5, "click": "SetEmote(GG)"})js", "",
       "line 2: click \"SetEmote(GG)\": widget 'SetEmote(GG)' (object 'DontDestroy/PlayerCanvas/Gamepad/EmotePanel/GG') "
       "cannot be clicked now: it is hidden"},
      {R"({"await": {"event": "match", "result": "victory"}, "within": 1})", "",
       "line 1: await {\"event\":\"match\",\"result\":\"victory\"} did not come within 1 s"},
      {R"({"at": 0.5, "text": "merhaba"})", "", "line 1: text \"merhaba\": no input field has the focus; click one first"},
      {R"({"at": 5, "press": "Space"})", " --seconds 1",
       "line 1: not reached when the run ended at 1.00 s (--seconds 1): {\"at\": 5, \"press\": \"Space\"}"},
  };
  for (auto& c : cases) {
    std::string script = Write("fail.jsonl", c.script + "\n");
    auto r = RunProcess(kRun + " --scene War --input " + script + c.args + " --trace -");
    EXPECT_EQ(r.exitCode, 1) << c.script;
    EXPECT_NE(r.err.find("input script '" + script + "' " + c.message), std::string::npos) << c.script << "\n" << r.err;
    auto trace = Lines(r.out);
    ASSERT_FALSE(trace.empty()) << c.script;
    // The latest of these failures comes at about 1 s: the await that runs out and the run cut off
    // by --seconds 1.
    EXPECT_LT(trace.back()["t"].get<double>(), 1.5) << c.script << ": the run stops at the failure";
  }
}

TEST_F(InputScriptTest, MalformedLinesStopBeforeTheRunWithExitTwo) {
  struct Case {
    std::string script, message;
  } cases[] = {
      {"{\"at\": 1, \"press\": \"Space\"}\n{\"at\": 2, press}", "line 2: not JSON: "},
      {R"(["press", "Space"])", "line 1: expected a JSON object"},
      {R"({"at": 1})", "line 1: no action: give one of key, press, text, click, pointer, await, screenshot"},
      {R"({"at": 1, "press": "Space", "click": "Up"})", "line 1: one action a line, not both \"press\" and \"click\""},
      {R"({"at": 1, "clik": "Up"})", "line 1: unknown key \"clik\""},
      {R"({"at": -1, "press": "Space"})", "line 1: \"at\" must be a number of seconds, 0 or more"},
      {R"({"at": 1, "key": "Space"})", "line 1: \"key\" needs \"down\": true (held from now) or false (released)"},
      {R"({"at": 1, "press": "Spcae"})", "line 1: unknown key \"Spcae\""},
      {R"({"at": 1, "click": ""})", "line 1: \"click\" must be the name of a widget"},
      {R"({"at": 1, "pointer": [1300, 10]})", "line 1: \"pointer\" lies off the 1280x720 canvas"},
      {R"({"await": {"name": "Title"}, "within": 5})", "line 1: \"await\" must be the keys of a trace event, with its \"event\""},
      {R"({"await": {"event": "menu"}})", "line 1: \"await\" needs \"within\": the seconds to wait at most"},
      {R"({"at": 1, "press": "A", "within": 3})", "line 1: \"within\" goes with \"await\""},
      {"{\"at\": 2, \"press\": \"A\"}\n\n{\"at\": 1, \"press\": \"B\"}", "line 3: \"at\" 1 comes before line 1's 2"},
  };
  for (auto& c : cases) {
    std::string script = Write("bad.jsonl", c.script + "\n");
    auto r = RunProcess(kRun + " --scene War --input " + script + " --trace -");
    EXPECT_EQ(r.exitCode, 2) << c.script;
    EXPECT_NE(r.err.find("input script '" + script + "' " + c.message), std::string::npos) << c.script << "\n" << r.err;
    // Not even the scene event is written, unlike in the failures with exit 1, which leave a
    // trace.
    EXPECT_EQ(r.out, "") << c.script << ": nothing ran";
  }
  auto missing = RunProcess(kRun + " --scene War --input " + (dir / "none.jsonl").string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read the input script '" + (dir / "none.jsonl").string() + "': check the path"),
            std::string::npos)
      << missing.err;
}

// Plays the first jsonl block of the README exactly as printed, so a change to the game or to the
// text that breaks the example shows up here.
TEST_F(InputScriptTest, ReadmeExampleWinsWar) {
  std::ifstream readme(ZIRH_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  size_t from = all.find("```jsonl\n");
  ASSERT_NE(from, std::string::npos) << "README.md has a ```jsonl example";
  // Skips the opening fence, 9 characters with its line break; the next search then finds the
  // closing fence instead of this one.
  from += 9;
  std::string script = Write("readme.jsonl", all.substr(from, all.find("```", from) - from));
  auto r = RunProcess(kRun + " --scene War --input " + script + " --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto trace = Lines(r.out);
  const nlohmann::json* victory = First(trace, {{"event", "match"}, {"result", "victory"}});
  ASSERT_NE(victory, nullptr);
  // No event may be later than the victory, so the example has to end by awaiting it.
  EXPECT_EQ(trace.back()["t"], victory->at("t")) << "the run ended with the victory";
}

}  // namespace
}  // namespace zirh::test
