// The account manager against the real backend: record writes and adds, overlapping adds, offline
// play, failed requests, and the instance and ownership caches the persistent root brings.
#include "account/account_manager.h"

#include <chrono>
#include <functional>
#include <thread>

#include "game/game_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"

namespace zirh::test {

// One online machine (room service not offline) with a pop-up and an account manager, signed up
// on a fresh in-process backend.
struct AccountManagerTest : ::testing::Test {
  TestBackend backend{Engine::Sqlite};
  std::unique_ptr<World> world;
  AccountManager* am = nullptr;
  PopUp* popUp = nullptr;
  std::string uid;

  void SetUp() override {
    ASSERT_TRUE(backend.Started());
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(*world).Configure(settings);
    ASSERT_NE(world->Instantiate("PopUp"), nullptr);
    popUp = PopUp::Instance(*world);
    am = &world->CreateObject("AccountManager").AddComponent<AccountManager>();
    auto created = CloudServices::Of(*world).accounts().CreateAccount("ayse@example.com", "correct-horse");
    ASSERT_TRUE(WaitDone(created));
    ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
    uid = created->Result().uid;
  }

  // Frames, as the game runs them, until every sequence has ended (bounded in real time).
  void Settle() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world->sequences().running() > 0 && std::chrono::steady_clock::now() < deadline) {
      world->Frame(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(world->sequences().running(), 0u);
  }
  DataSnapshot Record() {
    auto read = CloudServices::Of(*world).database().Root().Child("users").Child(uid).GetValue();
    EXPECT_TRUE(WaitDone(read));
    EXPECT_FALSE(read->Failed()) << read->ErrorMessage();
    return read->Result();
  }
  bool WaitScreenShown() { return popUp->waitScreen->activeSelf(); }
};

TEST_F(AccountManagerTest, RegistrationValuesThenSetsAndAddsAsTheirNamesSay) {
  auto saved = am->SaveNewPlayerData();
  ASSERT_TRUE(WaitDone(saved));
  ASSERT_FALSE(saved->Failed()) << saved->ErrorMessage();
  DataSnapshot fresh = Record();
  for (const char* key : {"kills", "deaths", "score", "xp"}) EXPECT_EQ(fresh.Child(key).Text(), "0") << key;
  EXPECT_EQ(fresh.Child("money").Text(), "500");
  DataSnapshot tanks = fresh.Child("tanks"), bullets = fresh.Child("bullets");
  EXPECT_EQ(tanks.ChildrenCount(), 7u);
  EXPECT_EQ(bullets.ChildrenCount(), 3u);
  for (const DataSnapshot& flag : tanks.Children()) EXPECT_FALSE(am->ToBool(flag.Text())) << flag.Key();
  for (const DataSnapshot& flag : bullets.Children()) EXPECT_FALSE(am->ToBool(flag.Text())) << flag.Key();

  am->UpdateVar("money", 500);  // adds
  am->StartSequence(am->IntegerOperation("score", -7));  // nothing keeps the score at or above 0
  am->StartSequence(am->UpdateTank("blue", true));
  am->StartSequence(am->UpdateBullet("missile", true));
  Settle();
  EXPECT_TRUE(WaitScreenShown());  // writes leave the wait screen to the flow that started them
  DataSnapshot after = Record();
  EXPECT_EQ(after.Child("money").Text(), "1000");
  EXPECT_EQ(after.Child("score").Text(), "-7");
  EXPECT_TRUE(am->ToBool(after.Child("tanks/blue").Text()));
  EXPECT_TRUE(am->ToBool(after.Child("bullets/missile").Text()));
  EXPECT_FALSE(am->ToBool(after.Child("bullets/ally").Text()));

  am->StartSequence(am->UpdateIntegerVar("money", 500));  // replaces
  Settle();
  EXPECT_EQ(Record().Child("money").Text(), "500");

  Text& label = world->CreateObject("Money").AddComponent<Text>();
  am->imDataText = &label;
  am->StartSequence(am->LoadIMData());
  Settle();
  EXPECT_EQ(label.text, "500");
  EXPECT_EQ(world->log().Count(LogLevel::Warning), 0u);
}

TEST_F(AccountManagerTest, OverlappingAddsToMoneyAllLand) {
  am->StartSequence(am->UpdateIntegerVar("money", 500));
  Settle();
  // A kill's reward from each of ten shells and a victory, all in one frame: a read followed by
  // a write of the sum would lose most of them.
  for (int i = 0; i < 10; ++i) am->UpdateVar("money", 8);
  am->StartSequence(am->IntegerOperation("money", 100));
  Settle();
  EXPECT_EQ(Record().Child("money").Text(), "680");
}

TEST_F(AccountManagerTest, OfflinePlayAndSignedOutSendNothing) {
  am->StartSequence(am->UpdateIntegerVar("money", 500));
  Settle();
  popUp->WaitScreen(false);
  auto tryEverything = [&] {
    am->UpdateVar("money", 8);
    am->StartSequence(am->IntegerOperation("kills", 1));
    am->StartSequence(am->UpdateIntegerVar("money", 0));
    am->StartSequence(am->UpdateTank("blue", true));
    am->StartSequence(am->UpdateBullet("ally", true));
    am->StartSequence(am->UpdateBoolVar("flag", true));
    am->StartSequence(am->LoadIMData());
    // Each ended at once, before any request, with no wait screen and no pop-up.
    EXPECT_EQ(world->sequences().running(), 0u);
    EXPECT_FALSE(WaitScreenShown());
    EXPECT_FALSE(popUp->popUpWindow->activeSelf());
  };

  RoomService::Of(*world).SetOfflineMode(true);  // the session from before is still open
  tryEverything();
  RoomService::Of(*world).SetOfflineMode(false);
  auto signOut = CloudServices::Of(*world).accounts().SignOut();
  ASSERT_TRUE(WaitDone(signOut));
  tryEverything();

  auto signIn = CloudServices::Of(*world).accounts().SignIn("ayse@example.com", "correct-horse");
  ASSERT_TRUE(WaitDone(signIn));
  DataSnapshot record = Record();
  EXPECT_EQ(record.Child("money").Text(), "500");
  EXPECT_EQ(record.ChildrenCount(), 1u);
}

TEST_F(AccountManagerTest, FailedRequestLogsTheWarningShowsCloudErrorAndHidesTheWaitScreen) {
  auto name = CloudServices::Of(*world).database().Root().Child("users").Child(uid).Child("username").SetValue("Ayşe");
  ASSERT_TRUE(WaitDone(name));
  am->StartSequence(am->UpdateIntegerVar("money", 2147483647));
  Settle();
  struct Case {
    std::function<void()> start;
    const char* warning;
  } cases[] = {
      {[&] { am->UpdateVar("username", 1); }, "IntegerOperation username: conflict"},
      {[&] { am->StartSequence(am->IntegerOperation("money", 1)); }, "IntegerOperation money: conflict"},
      {[&] { am->StartSequence(am->UpdateIntegerVar("bad key!", 1)); }, "UpdateIntegerVar bad key!: bad-request"},
      {[&] { am->StartSequence(am->UpdateTank("blue/", true)); }, "UpdateTank tanks/blue/: bad-request"},
  };
  for (auto& c : cases) {
    world->log().Clear();
    popUp->popUpWindow->SetActive(false);
    popUp->WaitScreen(true);  // as the flow that started the request left it
    c.start();
    Settle();
    EXPECT_TRUE(world->log().Contains(std::string("Failed to register task with ") + c.warning, LogLevel::Warning))
        << c.warning << " / " << (world->log().records().empty() ? "" : world->log().records().back().text);
    EXPECT_TRUE(popUp->popUpWindow->activeSelf()) << c.warning;
    EXPECT_EQ(popUp->description->text, "Bir hata oluştu. Lütfen tekrar deneyin.") << c.warning;
    EXPECT_FALSE(WaitScreenShown()) << c.warning;
  }
  DataSnapshot record = Record();  // refused requests changed nothing
  EXPECT_EQ(record.Child("money").Text(), "2147483647");
  EXPECT_EQ(record.Child("username").Text(), "Ayşe");
}

TEST(AccountManagerToBoolTest, OnlyExactTrueIsTrue) {
  World world(ProjectContent(), 1, "machine");
  world.log().echo = false;
  AccountManager& am = world.CreateObject("AccountManager").AddComponent<AccountManager>();
  struct Case {
    const char* text;
    bool value;
    bool error;
  } cases[] = {{"true", true, false}, {"false", false, false}, {"True", false, true}, {"", false, true}, {"1", false, true}};
  for (auto& c : cases) {
    world.log().Clear();
    EXPECT_EQ(am.ToBool(c.text), c.value) << c.text;
    EXPECT_EQ(world.log().Contains("Misstyped: Not true or false.", LogLevel::Error), c.error) << c.text;
  }
}

struct AccountManagerRootTest : GameFixture {};

TEST_F(AccountManagerRootTest, PersistentRootBringsOneManagerThatStaysIntoTheMap) {
  AccountManager fresh;  // before creation
  EXPECT_TRUE(fresh.myTanks.empty());
  EXPECT_EQ(fresh.myBullets, (std::set<std::string>{"player"}));

  Start("SampleScene");
  AccountManager* menu = AccountManager::Instance(*world);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->myTanks, (std::set<std::string>{"blue", "green", "red", "white"}));
  EXPECT_EQ(menu->myBullets, (std::set<std::string>{"player"}));
  menu->myTanks.insert("op");  // what a shop refresh adds stays with the manager into the match

  world->LoadScene("War");  // the map carries its own root for standalone runs; the first stays
  world->RunFor(0.1);
  ASSERT_EQ(AccountManager::Instance(*world), menu);
  EXPECT_TRUE(menu->myTanks.count("op"));

  // Leaving the match destroys the root; the reloaded menu brings a fresh manager.
  Ref<AccountManager> old(menu);
  world->Destroy(menu->transform().root()->gameObject());
  world->LoadScene("SampleScene");
  world->RunFor(0.1);
  AccountManager* again = AccountManager::Instance(*world);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(old);  // gone (the new one may well sit at the old one's address)
  EXPECT_FALSE(again->myTanks.count("op"));
  ExpectNoErrors();
}

}  // namespace zirh::test
