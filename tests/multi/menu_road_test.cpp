// Two players take the whole road through the menu on one room server and a real backend: the
// online choice, registration, the title menu, a room created with an empty name and joined from
// the list, the host's map choice followed by the guest, the start, both tanks on the map, and
// the host leaving with the in-match control.
#include <chrono>
#include <filesystem>
#include <thread>

#include "account/account_manager.h"
#include "account/remembered_sign_in.h"
#include "lobby/launcher.h"
#include "lobby/menu.h"
#include "lobby/player_list_item.h"
#include "lobby/room_list_item.h"
#include "multi/multi_fixture.h"
#include "support/scene_path.h"
#include "platform/cloud/cloud_services.h"
#include "player/player_controller.h"
#include "platform/store/memory_credential_store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"
#include "server/backend/test_backend.h"

namespace zirh::test {

struct MenuRoadTest : MultiFixture {
  TestBackend backend{Engine::Sqlite};
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zirh-menu-road-" + std::to_string(getpid()));

  ~MenuRoadTest() override { std::filesystem::remove_all(dir); }

  // A game started as a player starts it: "Loading", then the menu, pointed at our servers.
  Machine& Boot(const std::string& name, uint64_t seed = 0) {
    auto m = std::make_unique<Machine>();
    m->world = std::make_unique<World>(MultiContent(), seed ? seed : machines_.size() + 1, name);
    World& w = *m->world;
    w.log().echo = false;
    CloudSettings cloud;
    cloud.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    cloud.connectionCheckUrl = cloud.backendUrl + "/healthz";
    CloudServices::Of(w).Configure(cloud);
    w.Service<ConnectSettings>() = ConnectSettings{"127.0.0.1", kPort, "1.0"};
    MemoryNetwork* net = &net_;
    w.Service<RoomConnectionSource>().make = [net] {
      return std::make_unique<RoomConnection>([net] { return std::make_unique<MemoryClientTransport>(*net); });
    };
    w.Service<RememberedSignIn>(w.log(), dir / name / "settings.json", std::make_unique<MemoryCredentialStore>());
    m->room().AddCallbackTarget(&m->notes);
    w.LoadSceneNow("Loading");
    machines_.push_back(std::move(m));
    Step(3);
    return *machines_.back();
  }
  // Real time passes too: the backend answers on its own threads.
  template <class P> bool Wait(P done, double seconds = 15) {
    return UntilAnswered(done, seconds);
  }
  static GameObject* At(Machine& m, const std::string& path) { return ObjectAt(*m.world, path); }
  static bool Shown(Machine& m, const std::string& path) { return ShownAt(*m.world, path); }
  static void Click(Machine& m, const std::string& path) {
    GameObject* o = At(m, path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
    o->GetComponent<Button>()->Click();
  }
  static void Type(Machine& m, const std::string& path, const std::string& text) {
    At(m, path)->GetComponent<InputField>()->SetText(text);
  }
  static std::vector<std::string> PlayerRows(Machine& m) {
    std::vector<std::string> names;
    for (Transform* row : At(m, "Menu/Room/PlayerListFrame/Content")->transform().children())
      if (!row->gameObject().pendingDestroy()) names.push_back(row->gameObject().GetComponent<PlayerListItem>()->text->text);
    std::sort(names.begin(), names.end());
    return names;
  }
  void Register(Machine& m, const std::string& nick) {
    Click(m, "Menu/SelectMode/Online");
    ASSERT_TRUE(Wait([&] { return Shown(m, "Menu/Account"); })) << nick << " never reached the sign-in menu";
    Type(m, "Menu/Account/Username", nick);
    Type(m, "Menu/Account/RegisterEmail", nick + "@example.com");
    Type(m, "Menu/Account/RegisterPassword", "şşşş-tank-42");
    Click(m, "Menu/Account/Register");
    ASSERT_TRUE(Wait([&] { return Shown(m, "Menu/Title") && m.room().NickName() == nick; })) << nick;
  }
};

TEST_F(MenuRoadTest, TwoPlayersRegisterMeetInARoomAndPlayAMap) {
  ASSERT_TRUE(backend.Started());
  Machine& a = Boot("A");
  Machine& b = Boot("B");
  EXPECT_TRUE(Shown(a, "Menu/SelectMode"));
  Register(a, "Ayse");
  Register(b, "Burak");
  EXPECT_TRUE(Shown(a, "Menu/AccountCreated"));

  // A: a room with an empty name.
  Click(a, "Menu/Title/Play");
  ASSERT_TRUE(Shown(a, "Menu/PlayMenu"));
  Click(a, "Menu/PlayMenu/Create");
  ASSERT_TRUE(Wait([&] { return Shown(a, "Menu/Room"); }));
  const std::string roomName = a.room().roomName();
  ASSERT_EQ(roomName.size(), std::string("Yeni Oda 123").size()) << roomName;
  EXPECT_EQ(roomName.rfind("Yeni Oda ", 0), 0u);
  const int number = std::stoi(roomName.substr(9));
  EXPECT_TRUE(number >= 100 && number <= 999) << roomName;
  EXPECT_TRUE(At(a, "Menu/Room/Start")->GetComponent<Button>()->interactable);

  // B: the room in the list, joined with a click on its row.
  Click(b, "Menu/Title/Play");
  GameObject* list = At(b, "Menu/PlayMenu/RoomListFrame/Content");
  ASSERT_TRUE(Wait([&] { return list->transform().childCount() > 0; }));
  RoomListItem* row = list->transform().GetChild(0)->gameObject().GetComponent<RoomListItem>();
  EXPECT_EQ(row->text->text, roomName);
  EXPECT_EQ(row->count->text, "1 / 20");
  row->gameObject().GetComponent<Button>()->Click();
  ASSERT_TRUE(Wait([&] { return Shown(b, "Menu/Room") && PlayerRows(a).size() == 2; })) << [&] {
    std::string s;
    for (auto& n : b.notes.seen) s += n + ", ";
    for (auto& r : b.world->log().records()) s += "\n" + r.text;
    return s;
  }();
  const std::vector<std::string> both{"Ayse", "Burak"};
  EXPECT_EQ(PlayerRows(a), both);
  EXPECT_EQ(PlayerRows(b), both);
  EXPECT_FALSE(At(b, "Menu/Room/Start")->GetComponent<Button>()->interactable);
  EXPECT_FALSE(At(b, "Menu/Room/MapSelect")->GetComponent<Dropdown>()->interactable);

  // A chooses "Savunma": B's map text and description follow.
  At(a, "Menu/Room/MapSelect")->GetComponent<Dropdown>()->SetValue(2);
  ASSERT_TRUE(Wait([&] { return Launcher::Instance(*b.world)->mapSelectText->text == "Savunma"; }));
  EXPECT_EQ(Launcher::Instance(*b.world)->mapDescription->text, Launcher::Instance(*a.world)->mapDescription->text);

  Click(a, "Menu/Room/Start");
  ASSERT_TRUE(Wait([&] { return a.world->activeSceneName() == "Defend" && b.world->activeSceneName() == "Defend"; }));
  ASSERT_TRUE(Wait([&] { return a.FindAll<PlayerController>().size() == 2 && b.FindAll<PlayerController>().size() == 2; }));
  for (Machine* m : {&a, &b})
    for (PlayerController* pc : m->FindAll<PlayerController>())
      if (pc->gameObject().GetComponent<NetworkView>()->IsMine()) {
        EXPECT_EQ(pc->defaultBullet, "Normal Mermi");
      }

  // A leaves with the in-match control; B stays and becomes the host.
  Click(a, "DontDestroy/PlayerCanvas/Leave");
  ASSERT_TRUE(Wait([&] { return a.world->activeSceneName() == "SampleScene" && b.room().IsMasterClient(); }));
  EXPECT_EQ(b.world->activeSceneName(), "Defend");
  ASSERT_TRUE(Wait([&] { return b.FindAll<PlayerController>().size() == 1; }));
}

// Runs started with one seed (a replay, a script) still create rooms of their own from an empty
// name field: the second never meets the first one's name.
TEST_F(MenuRoadTest, EmptyRoomNamesDoNotFollowTheMatchSeed) {
  ASSERT_TRUE(backend.Started());
  Machine& a = Boot("A", 7);
  Machine& b = Boot("B", 7);
  Register(a, "Ayse");
  Register(b, "Burak");
  for (Machine* m : {&a, &b}) {
    Click(*m, "Menu/Title/Play");
    Click(*m, "Menu/PlayMenu/Create");
    ASSERT_TRUE(Wait([&] { return Shown(*m, "Menu/Room"); })) << m->world->name() << " has no room";
  }
  EXPECT_NE(a.room().roomName(), b.room().roomName());
  EXPECT_EQ(b.room().roomName().rfind("Yeni Oda ", 0), 0u) << b.room().roomName();
}

}  // namespace zirh::test
