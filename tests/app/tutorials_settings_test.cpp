// The tutorial pages, the unit guide and the settings screens as a player reaches them: from the
// offline menu and from a match, driven by scripts; the choices made are kept for the next start.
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

}  // namespace tutorials_settings_test
}  // namespace zirh::test
