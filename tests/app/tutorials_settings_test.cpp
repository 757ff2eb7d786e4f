// The tutorial pages, the unit guide and the settings screens as a player reaches them: from the
// offline menu and from a match, driven by scripts; the choices made are kept for the next start.
// Escape closes the topmost of them as its close button would, and does nothing else.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/run_process.h"

namespace zirh::test {
namespace tutorials_settings_test {

// A config folder of its own, so the run neither reads nor changes the user's settings.
struct ConfigDir {
  std::filesystem::path path;
  ConfigDir() {
    char pattern[] = "/tmp/zirh-display-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ConfigDir() { std::filesystem::remove_all(path); }
  std::string Run(const std::string& args) const { return "XDG_CONFIG_HOME=" + path.string() + " " + std::string(ZIRH_EXE) + " " + args; }
  nlohmann::json Settings() const {
    std::ifstream in(path / "zirh" / "settings.json");
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  }
};

std::string Script(const char* name) { return std::string(ZIRH_SOURCE_DIR) + "/tests/app/scripts/" + name; }

TEST(TutorialsSettingsTest, MenuPagesAndSettingsAreReachableAndTheChoicesAreKept) {
  ConfigDir config;
  auto r = RunProcess("ZIRH_BACKEND_URL=http://127.0.0.1:9 " +
                      config.Run("--headless --frame-time 0.02 --input " + Script("menu_tutorials_settings.jsonl") + " --trace -"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> menus;
  for (auto& line : Lines(r.out))
    if (line["event"] == "menu") menus.push_back(line["name"]);
  EXPECT_EQ(menus, (std::vector<std::string>{"SelectMode", "OfflineTitle", "OfflineInMenuTutorial", "OfflineInGameTutorial",
                                             "OfflineTitle"}));
  nlohmann::json kept = config.Settings();
  EXPECT_EQ(kept.value("Graphics", ""), "Orta");
  EXPECT_EQ(kept.value("MusicVolume", ""), "0.500") << "the slider was pressed at its middle";
}

TEST(TutorialsSettingsTest, MatchOpensItsTutorialAndSettingsFromTheDisplay) {
  ConfigDir config;
  auto r = RunProcess(config.Run("--headless --scene War --frame-time 0.02 --input " + Script("match_tutorial_settings.jsonl") +
                                 " --trace -"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> clicks;
  for (auto& line : Lines(r.out))
    if (line["event"] == "click") clicks.push_back(line["widget"]);
  EXPECT_EQ(clicks, (std::vector<std::string>{"HelpButton", "Next", "Back", "Back", "SettingsButton", "Close", "SettingsButton",
                                              "Tutorial", "CloseX"}));
  EXPECT_TRUE(config.Settings().is_null()) << "nothing changed, nothing written";
}

// The clicks of a run's trace and the scenes it loaded, in order.
struct Seen {
  std::vector<std::string> clicks, scenes;
};
Seen Watch(const ProcessResult& r) {
  Seen seen;
  for (auto& line : Lines(r.out)) {
    if (line["event"] == "click") seen.clicks.push_back(line["widget"]);
    if (line["event"] == "scene") seen.scenes.push_back(line["name"]);
  }
  return seen;
}

TEST(TutorialsSettingsTest, EscapeClosesTheTopmostPanelLikeItsButtonAndNothingWhenNoneIsOpen) {
  ConfigDir config;
  // Menu: Escape on the mode choice and the title does nothing; then it leaves the settings by
  // "Geri" and the tutorial by its X, does nothing again (the game does not quit), and leaves the
  // garage by its "Geri".
  auto menu = RunProcess("ZIRH_BACKEND_URL=http://127.0.0.1:9 " +
                         config.Run("--headless --frame-time 0.02 --input " + Script("menu_escape.jsonl") + " --trace -"));
  ASSERT_EQ(menu.exitCode, 0) << menu.err;
  EXPECT_EQ(Watch(menu).clicks, (std::vector<std::string>{"Offline", "Settings", "Back", "Tutorial", "CloseX", "Garage", "Back"}));
  // Match: nothing open; then a help pop-up over the settings (the pop-up's "Tamam" first, then
  // the settings' "Kapat"), the tutorial, the chat and the scoreboard in turn; the last Escapes
  // find nothing open and the match goes on.
  auto match = RunProcess(config.Run("--headless --scene War --frame-time 0.02 --input " + Script("match_escape.jsonl") +
                                     " --trace -"));
  ASSERT_EQ(match.exitCode, 0) << match.err;
  Seen seen = Watch(match);
  EXPECT_EQ(seen.clicks, (std::vector<std::string>{"SettingsButton", "GraphicsHelp", "Button", "Close", "HelpButton", "CloseX",
                                                   "ChatButton", "Close", "Scores", "Close"}));
  EXPECT_EQ(seen.scenes, std::vector<std::string>{"War"}) << "Escape never leaves the match";
}

}  // namespace tutorials_settings_test
}  // namespace zirh::test
