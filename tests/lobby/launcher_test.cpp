// The launcher in the real menu scene: the offline road from "Loading" to a map and back, the
// version gate, rooms and the map choice, and every panel drawn.
#include "lobby/launcher.h"

#include <chrono>
#include <thread>

#include "game/game_fixture.h"
#include "support/scene_path.h"
#include "lobby/menu.h"
#include "lobby/room_list_item.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/remote_settings.h"
#include "platform/widgets/image.h"
#include "ui/pop_up.h"
#include "match/persistent.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"
#include "tests/support/request_pacing.h"

namespace zirh::test {

// Drives the launcher through its own buttons and callbacks in the menu scene and checks which
// panel, pop-up or scene follows. Boot builds the world, lets the version fetch fail and leaves
// the menu ready, so it must come before anything that needs the launcher. Tests then click panels
// by path, or set GameVersion and call the lobby callbacks directly, and run simulated time past
// the launcher's waits. Unlike Start, Boot enters no room and sets no offline mode, since that is
// the launcher's work here. The trace is kept across repeated Boot calls in one test.
struct LauncherTest : GameFixture {
  // A machine that starts as the game does: in "Loading", with no mode chosen.
  void Boot() {
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    world->traceSink = [this](const nlohmann::json& e) { trace.push_back(e); };
    // Nothing answers here: neither the version nor the connection check.
    CloudSettings cloud;
    cloud.backendUrl = "http://127.0.0.1:9";
    cloud.connectionCheckUrl = "http://127.0.0.1:9/healthz";
    // A short limit, so that the failure arrives well within the ten seconds waited below.
    cloud.connectTimeoutSeconds = 1;
    CloudServices::Of(*world).Configure(cloud);
    // The launcher's fetch of the version fails here; wait for it, so that it cannot overwrite
    // a version a test sets later.
    auto fetched = std::make_shared<bool>(false);
    // Registered before the scene loads, so the launcher's fetch cannot finish unnoticed. The flag
    // is shared because the callback may outlive this function.
    CloudServices::Of(*world).remoteSettings().OnFetchCompleted([fetched](const SettingsFetchResult&) { *fetched = true; });
    world->LoadSceneNow("Loading");
    // The deadline is in real time, because the request fails in real time however fast the
    // simulated frames run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*fetched && std::chrono::steady_clock::now() < deadline) {
      world->Frame(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(*fetched);
    world->RunFor(0.1, 0.02f);
  }
  // Inactive panels too: the path is looked up below the scene's root object.
  GameObject* At(const std::string& path) {
    // A missing path is only a non-fatal failure, since a function that returns a value cannot use
    // ASSERT; callers still have to handle null.
    GameObject* o = ObjectAt(*world, path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // Going through At first makes a misspelt path fail the test, even where the caller expects the
  // panel to be hidden.
  bool Shown(const std::string& path) { return At(path) && ShownAt(*world, path); }
  void Click(const std::string& path) {
    GameObject* o = At(path);
    ASSERT_NE(o, nullptr);
    // The button is clicked by a direct call and not through the pointer, so this check keeps a
    // test from pressing what a player could not see.
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
    o->GetComponent<Button>()->Click();
  }
  Launcher* launcher() { return Launcher::Instance(*world); }
};

TEST_F(LauncherTest, OfflineRoadFromLoadingToAMapAndBackToTheOfflineTitle) {
  Boot();
  ASSERT_EQ(world->activeSceneName(), "SampleScene");
  EXPECT_TRUE(Shown("Menu/SelectMode"));
  EXPECT_FALSE(Shown("Menu/OfflineTitle"));

  Click("Menu/SelectMode/Offline");
  world->RunFor(3.2, 0.02f);
  RoomService& room = RoomService::Of(*world);
  EXPECT_TRUE(room.offlineMode());
  EXPECT_EQ(room.NickName(), "Oyuncu");
  EXPECT_FALSE(Shown("Menu/SelectMode"));
  // No server answered the version: offline play goes on to the title menu.
  EXPECT_TRUE(Shown("Menu/OfflineTitle"));

  Click("Menu/OfflineTitle/Play");
  EXPECT_TRUE(Shown("Menu/OfflineRoom"));
  EXPECT_FALSE(Shown("Menu/OfflineTitle"));
  // Values count from 0, so 3 picks the fourth map. Going back to 0 below is what makes Start load
  // "War".
  At("Menu/OfflineRoom/MapSelect")->GetComponent<Dropdown>()->SetValue(3);
  EXPECT_EQ(launcher()->OfflineMapSelectText->text, "Üs Savunma");
  EXPECT_NE(launcher()->OfflineMapDescription->text.find("Üs"), std::string::npos);
  At("Menu/OfflineRoom/MapSelect")->GetComponent<Dropdown>()->SetValue(0);
  Click("Menu/OfflineRoom/Start");
  world->RunFor(1, 0.02f);
  ASSERT_EQ(world->activeSceneName(), "War");
  EXPECT_EQ(Spawns("LoadingScreen").size(), 1u);
  ASSERT_EQ(Spawns("PlayerManager").size(), 1u);
  ASSERT_TRUE(gm()->inGame);

  // Victory: the last enemy goes.
  gm()->RPC_UpdateEnemyCount(-gm()->enemyCount);
  // The update above took the enemy count to zero without destroying a unit; these six seconds
  // cover the end of the match and the return to the menu scene.
  world->RunFor(6, 0.02f);
  ASSERT_EQ(world->activeSceneName(), "SampleScene");
  // These flags outlive the scene change and tell the new menu that it follows an offline match,
  // so the mode choice stays hidden even before the title opens.
  EXPECT_TRUE(NeverDestroy::Instance(*world)->LeftRoom);
  EXPECT_TRUE(NeverDestroy::Instance(*world)->WasOffline);
  EXPECT_FALSE(Shown("Menu/SelectMode"));
  world->RunFor(3.2, 0.02f);
  EXPECT_TRUE(Shown("Menu/OfflineTitle"));
  EXPECT_FALSE(Shown("Menu/SelectMode"));
  ExpectNoErrors();
}

TEST_F(LauncherTest, MapChoicesLeadToTheirScenes) {
  // The last two rows give an empty scene: one is no map's name, the other differs from "Saldırı"
  // only in its first letter's case.
  const std::pair<const char*, const char*> table[] = {
      {"Saldırı", "War"}, {"Boss", "Boss"}, {"Savunma", "Defend"}, {"Üs Savunma", "BaseDefense"},
      {"Karışıklık", "Conqueror"}, {"BigWar", ""}, {"saldırı", ""}};
  for (auto [choice, scene] : table) EXPECT_EQ(Launcher::SceneOfMap(choice), scene) << choice;
  // The drop-downs offer exactly the five maps of the table.
  Boot();
  for (const char* path : {"Menu/Room/MapSelect", "Menu/OfflineRoom/MapSelect"}) {
    const auto& options = At(path)->GetComponent<Dropdown>()->options;
    ASSERT_EQ(options.size(), 5u) << path;
    for (const std::string& o : options) EXPECT_FALSE(Launcher::SceneOfMap(o).empty()) << o;
  }
}

TEST_F(LauncherTest, VersionGateOpensTheMenuOfTheRemoteVersion) {
  // An empty version counts as a mismatch here, whereas offline play without an answer goes on to
  // its title menu.
  const std::pair<const char*, const char*> table[] = {
      {"1.0", "Account"}, {"BAKIM", "MaintenanceMenu"}, {"0.9", "UpdateMenu"}, {"", "UpdateMenu"}};
  for (auto [version, menu] : table) {
    SCOPED_TRACE(version);
    Boot();
    launcher()->GameVersion = version;
    launcher()->OnJoinedLobby();
    // The two runs bracket the wait: at 1.9 s the menu must still be closed, at 2.1 s it must be
    // open.
    world->RunFor(1.9, 0.02f);
    EXPECT_FALSE(Shown(std::string("Menu/") + menu)) << "the gate waits 2 s for the version";
    world->RunFor(0.2, 0.02f);
    EXPECT_TRUE(Shown(std::string("Menu/") + menu));
    // A second lobby join (after leaving a room) runs no gate.
    At(std::string("Menu/") + menu)->GetComponent<Menu>()->Close();
    launcher()->OnJoinedLobby();
    // Longer than the gate's 2 s, so a second gate would have reopened the menu by now.
    world->RunFor(2.2, 0.02f);
    EXPECT_FALSE(Shown(std::string("Menu/") + menu));
  }
}

TEST_F(LauncherTest, OfflineGateFollowsAVersionThatArrived) {
  const std::pair<const char*, const char*> table[] = {
      {"1.0", "Menu/OfflineTitle"}, {"BAKIM", "Menu/OfflineMaintenance"}, {"2.0", "Menu/OfflineUpdate"}};
  for (auto [version, panel] : table) {
    SCOPED_TRACE(version);
    Boot();
    Click("Menu/SelectMode/Offline");
    // Set after the click, so the gate has to read the version when its wait ends and not when the
    // button is pressed.
    launcher()->GameVersion = version;
    world->RunFor(3.2, 0.02f);
    EXPECT_TRUE(Shown(panel));
  }
}

TEST_F(LauncherTest, NoConnectionKeepsTheModeChoiceWithItsPopUp) {
  Boot();
  Click("Menu/SelectMode/Online");
  // Ends as soon as the wait screen goes; the limit of 1500 frames, 30 s of simulated time, keeps
  // a check that never ends from hanging the test.
  for (int i = 0; i < 1500 && PopUp::Instance(*world)->waitScreen->activeSelf(); ++i) {
    world->Frame(0.02f);
    PaceFrame();
  }
  world->Frame(0.02f);
  PopUp* popUp = PopUp::Instance(*world);
  EXPECT_TRUE(popUp->popUpWindow->activeSelf());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // lets more text follow.
  EXPECT_EQ(popUp->description->text.rfind("İnternet bağlantısı yok.", 0), 0u) << popUp->description->text;
  EXPECT_TRUE(Shown("Menu/SelectMode"));
  EXPECT_FALSE(RoomService::Of(*world).IsConnected());
}

TEST_F(LauncherTest, StartedRoomsAreRedAndCannotBeJoined) {
  Boot();
  // The second value is false for the started room, and the last is true for a room that is gone,
  // which is why three entries give two list items.
  launcher()->OnRoomListUpdate({{"Açık Oda", true, 2, 0, false}, {"Kapalı Oda", false, 3, 0, false}, {"Giden", true, 0, 0, true}});
  Transform& list = *launcher()->roomListContent;
  ASSERT_EQ(list.childCount(), 2);
  auto* closed = list.GetChild(1)->gameObject().GetComponent<RoomListItem>();
  // The fourth value of each entry above is 0, so the 20 does not come from the room's own data.
  EXPECT_EQ(closed->count->text, "3 / 20");
  EXPECT_EQ(closed->gameObject().GetComponent<Image>()->color, (Color{1, 0.2f, 0.2f, 1}));
  EXPECT_NE(list.GetChild(0)->gameObject().GetComponent<Image>()->color, (Color{1, 0.2f, 0.2f, 1}));
  closed->OnClick();
  PopUp* popUp = PopUp::Instance(*world);
  EXPECT_EQ(popUp->description->text, "Bu oda çoktan başladı.");
  EXPECT_FALSE(RoomService::Of(*world).InRoom());
}

}  // namespace zirh::test
