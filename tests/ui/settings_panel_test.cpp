// The settings screens: the music slider through the music manager, the graphics choice on every
// camera and every screen, both kept in the settings file for the next start, and a file that
// cannot be written.
#include "ui/settings_panel.h"

#include <fstream>

#include "game/game_fixture.h"
#include "platform/render/camera.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"
#include "server/backend/test_backend.h"
#include "ui/display_settings.h"
#include "ui/music_manager.h"

namespace zirh::test {
namespace settings_panel_test {

// Boots the game on a settings file in a temporary folder, moves the menu's sliders and dropdowns,
// and checks the effect on the live objects, on the other settings screen and in the file. A
// second Boot within a test stands for the next start of the game: the folder belongs to the
// fixture, so the file outlasts the restart. Panels are opened before their widgets are set.
struct SettingsPanelTest : GameFixture {
  TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  std::filesystem::path file = dir.Path() / "zirh" / "settings.json";

  // A fresh start of the game on the settings file, in the scene.
  void Boot(const std::string& scene) {
    // Set before Start, so that the run begins with this file already chosen.
    displaySettingsFile = file;
    Start();
    world->LoadSceneNow(scene);
    world->RunFor(0.1);
  }
  // A widget of the menu by its path, shown or not.
  template <class T> T* At(const std::string& path) {
    // Find works from the Menu object, so the leading "Menu/" is cut: "Menu/Settings/MusicSlider"
    // becomes "Settings/MusicSlider". Paths must begin with that prefix. A missing object or
    // component gives null.
    Transform* t = world->Find("Menu")->transform().Find(path.substr(std::string("Menu/").size()));
    return t ? t->gameObject().GetComponent<T>() : nullptr;
  }
  std::vector<float> TrackVolumes() {
    std::vector<float> out;
    for (Music& m : MusicManager::Instance(*world)->musics) out.push_back(m.source->volume);
    return out;
  }
  // Camera masks hold one bit per layer, so layer index 3 would give 8.
  uint32_t DetailsBit() const { return 1u << world->content().NameToLayer("Details"); }
  std::string Kept(const std::string& key) {
    std::ifstream in(file);
    // With exceptions off, a missing or malformed file parses to a discarded value, which is no
    // object, and the result is "".
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j.value(key, "") : "";
  }
  void Open(const std::string& panel) { world->Find("Menu")->transform().Find(panel)->gameObject().SetActive(true); }
};

TEST_F(SettingsPanelTest, MusicSliderSetsTheTracksAndTheNextStartKeepsIt) {
  Boot("SampleScene");
  EXPECT_EQ(TrackVolumes(), (std::vector<float>{0.35f, 0.35f})) << "each track's own volume until a slider moves";
  Open("Settings");
  At<Slider>("Menu/Settings/MusicSlider")->SetValue(1);
  EXPECT_EQ(TrackVolumes(), (std::vector<float>{0.5f, 0.5f}));
  Open("OfflineSettings");
  At<Slider>("Menu/OfflineSettings/MusicSlider")->SetValue(0.4f);
  // The volume is half the slider value: 1 gave 0.5, and 0.4 gives 0.2.
  EXPECT_EQ(TrackVolumes(), (std::vector<float>{0.2f, 0.2f}));
  EXPECT_FLOAT_EQ(At<Slider>("Menu/Settings/MusicSlider")->value, 0.4f) << "the other screen follows";
  // The file keeps the slider's value as text with three decimals, not the halved track volume.
  EXPECT_EQ(Kept("MusicVolume"), "0.400");

  Boot("SampleScene");
  EXPECT_EQ(TrackVolumes(), (std::vector<float>{0.2f, 0.2f}));
  EXPECT_FLOAT_EQ(At<Slider>("Menu/Settings/MusicSlider")->value, 0.4f);
}

TEST_F(SettingsPanelTest, GraphicsChoiceHidesTheDetailsOnTheCamerasAndIsKept) {
  Boot("SampleScene");
  Camera* menuCamera = gm()->mainCam->GetComponent<Camera>();
  EXPECT_TRUE(menuCamera->cullingMask & DetailsBit());
  Open("Settings");
  At<Dropdown>("Menu/Settings/GraphicsSelect")->SetValue(1);
  EXPECT_EQ(At<Text>("Menu/Settings/GraphicsSelect/Label")->text, "Orta");
  EXPECT_EQ(gm()->graphicsText->text, "Orta") << "the match's screen shows the choice too";
  EXPECT_FALSE(menuCamera->cullingMask & DetailsBit());
  Open("OfflineSettings");
  EXPECT_EQ(At<Dropdown>("Menu/OfflineSettings/GraphicsSelect")->value, 1);
  EXPECT_EQ(Kept("Graphics"), "Orta");

  // A later start plays a map with the choice; the tank's camera, on screen, takes a new one.
  Boot("War");
  PlayerController* tank = nullptr;
  // Takes the first controller found; once tank is set, the remaining roots are passed over.
  for (GameObject* o : world->RootObjects())
    if (!tank) tank = o->GetComponentInChildren<PlayerController>();
  ASSERT_NE(tank, nullptr);
  Camera* tankCamera = tank->playerCamera.get();
  ASSERT_NE(tankCamera, nullptr);
  EXPECT_FALSE(tankCamera->cullingMask & DetailsBit());
  world->Find("DontDestroy")->transform().Find("PlayerCanvas")->gameObject().SetActive(true);
  // The text is the dropdown's label, so the Dropdown sits on its parent, and the panel to be
  // shown is one level further up.
  Dropdown* inMatch = gm()->graphicsText->gameObject().transform().parent()->gameObject().GetComponent<Dropdown>();
  inMatch->gameObject().transform().parent()->gameObject().SetActive(true);
  inMatch->SetValue(0);
  EXPECT_TRUE(tankCamera->cullingMask & DetailsBit());
  EXPECT_EQ(Kept("Graphics"), "Yüksek");
}

TEST_F(SettingsPanelTest, ChoiceThatCannotBeKeptHoldsForTheRunWithAWarning) {
  std::filesystem::create_directories(dir.Path());
  // A plain file named zirh blocks the folder that settings.json needs. The temporary stream
  // closes at the end of the statement, so the file is in place before Boot.
  std::ofstream(dir.Path() / "zirh") << "a file where the settings folder should be";
  Boot("SampleScene");
  Open("Settings");
  At<Slider>("Menu/Settings/MusicSlider")->SetValue(1);
  At<Dropdown>("Menu/Settings/GraphicsSelect")->SetValue(1);
  EXPECT_EQ(TrackVolumes(), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(DisplaySettings::Of(*world).graphics(), "Orta");
  int warnings = 0;
  for (auto& r : world->log().records())
    if (r.level == LogLevel::Warning && r.text.find("could not be kept") != std::string::npos) ++warnings;
  // One warning for each of the two choices, slider and dropdown.
  EXPECT_EQ(warnings, 2);
}

}  // namespace settings_panel_test
}  // namespace zirh::test
