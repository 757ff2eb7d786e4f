// The game as a player starts it, driven by a script: "Loading", the mode choice, offline play,
// a map chosen in the menu, the victory, and back to the offline title without the mode choice.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/run_process.h"

namespace zirh::test {

TEST(MenuRoadScriptTest, OfflineFromLoadingToVictoryAndBackToTheOfflineTitle) {
  const std::string script = std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/offline_road.jsonl";
  // No server answers the version here, whatever runs on this machine.
  auto r = RunProcess("ZIRH_BACKEND_URL=http://127.0.0.1:9 " + std::string(ZIRH_EXE) + " --headless --frame-time 0.02 --seed 1 --input " + script + " --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // What the player saw, in order: scenes, menus and the result.
  std::vector<std::string> road;
  bool killedAsOyuncu = false;
  for (auto& line : Lines(r.out)) {
    const std::string event = line["event"];
    if (event == "scene" || event == "menu") road.push_back(event + " " + line["name"].get<std::string>());
    if (event == "match") road.push_back("match " + line["result"].get<std::string>());
    if (event == "killfeed" && line["killer"] == "Oyuncu") killedAsOyuncu = true;
    // A button is listed by what it does, not by its click sound.
    if (event == "menu" && line["name"] == "SelectMode") {
      for (auto& w : line["widgets"])
        EXPECT_TRUE(w["name"] != "Online" || w["call"] == "CheckConnectionAndPlay") << w.dump();
    }
  }
  const std::vector<std::string> expected{
      "scene Loading",     "scene SampleScene", "menu SelectMode",   "menu OfflineTitle", "menu OfflineRoom",
      "scene War",         "match victory",     "scene SampleScene", "menu OfflineTitle"};
  EXPECT_EQ(road, expected);
  EXPECT_TRUE(killedAsOyuncu) << "the offline nick name is Oyuncu";
}

}  // namespace zirh::test
