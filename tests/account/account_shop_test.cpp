// The shop of the real menu scene against the real backend: prices and refusals, what one
// purchase writes, the bought marks and the garage page it shows, rewards paid while it runs,
// and the sign-out that forgets one account's marks before the next.
#include <chrono>
#include <thread>

#include "account/account_manager.h"
#include "account/menu_flow.h"
#include "account/garage.h"
#include "game/game_fixture.h"
#include "lobby/menu.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"

namespace zirh::test {

namespace account_shop_test {

struct AccountShopTest : ::testing::Test {
  TestBackend backend{Engine::Sqlite};
  std::unique_ptr<World> world;
  AccountManager* am = nullptr;
  std::string uid;

  void SetUp() override {
    ASSERT_TRUE(backend.Started());
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(*world).Configure(settings);
    world->LoadSceneNow("SampleScene");
    world->Frame(0.02f);
    am = AccountManager::Instance(*world);
    ASSERT_NE(am, nullptr);
  }
  // A new account (its registration values and name), signed in through the menu's sign-in.
  void NewAccount(const std::string& email, int money = 500) {
    auto& accounts = CloudServices::Of(*world).accounts();
    auto created = accounts.CreateAccount(email, "correct-horse");
    ASSERT_TRUE(WaitDone(created));
    ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
    uid = created->Result().uid;
    auto saved = am->SaveNewPlayerData();
    ASSERT_TRUE(WaitDone(saved));
    Write("username", std::string("Oyuncu") + email.substr(0, 1));
    if (money != 500) Write("money", money);
    am->StartSequence(am->Login(email, "correct-horse", true));
    Settle();
  }
  template <class V> void Write(const std::string& key, V value) {
    auto written = Users().Child(uid).Child(key).SetValue(value);
    ASSERT_TRUE(WaitDone(written));
    ASSERT_FALSE(written->Failed()) << written->ErrorMessage();
  }
  DatabaseReference Users() { return CloudServices::Of(*world).database().Root().Child("users"); }
  DataSnapshot Record() {
    auto read = Users().Child(uid).GetValue();
    EXPECT_TRUE(WaitDone(read));
    return read->Result();
  }
  void Settle() { SettleMenuFlow(*world); }
  std::string PopUpText() { return zirh::test::PopUpText(*world); }
  void Buy(void (AccountManager::*op)()) {
    PopUp::Instance(*world)->popUpWindow->SetActive(false);
    (am->*op)();
    Settle();
  }
  bool Open(const char* panel) { return world->Find(std::string("Menu/") + panel)->activeSelf(); }
};

TEST_F(AccountShopTest, APurchaseTakesThePriceAndGivesTheItemOrWritesNothing) {
  struct Case {
    int money;
    void (AccountManager::*buy)();
    const char* flag;  // what the purchase would own
    int left;          // money afterwards
    bool bought;
    int garagePage;  // -1: a bullet, the garage is not shown
  } cases[] = {
      {500, &AccountManager::BuyRedTank, "tanks/red", 0, true, 2},  // an equal balance is enough
      {499, &AccountManager::BuyRedTank, "tanks/red", 499, false, -1},
      {6000, &AccountManager::BuyDShooterTank, "tanks/dshooter", 0, true, 4},
      {2500, &AccountManager::BuyAllyTank, "tanks/ally", 500, true, 5},
      {600, &AccountManager::BuyAllyBullet, "bullets/ally", 0, true, -1},
      {1199, &AccountManager::BuyPenetratorBullet, "bullets/penetrator", 1199, false, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag + std::string(" with ") + std::to_string(c.money));
    NewAccount("buyer" + std::to_string(n++) + "@example.com", c.money);
    Buy(c.buy);
    DataSnapshot record = Record();
    EXPECT_EQ(record.Child("money").Text(), std::to_string(c.left));
    EXPECT_EQ(record.Child(c.flag).Text(), c.bought ? "true" : "false");
    // Only the one item: the tank and the bullet kind "ally" are separate.
    int owned = 0;
    for (const char* group : {"tanks", "bullets"}) {
      const DataSnapshot flags = record.Child(group);
      for (const DataSnapshot& f : flags.Children()) owned += f.Text() == "true";
    }
    EXPECT_EQ(owned, c.bought ? 1 : 0);
    EXPECT_FALSE(PopUp::Instance(*world)->waitScreen->activeSelf());
    if (!c.bought) {
      EXPECT_EQ(PopUpText(), "Yeterli paran yok. Düşman öldürerek para kazanabilirsin.");
      continue;
    }
    EXPECT_EQ(am->imDataText->text, std::to_string(c.left));
    if (c.garagePage >= 0) {
      EXPECT_EQ(Garage::Instance(*world)->currentTank, c.garagePage);
      EXPECT_TRUE(Open("Garage"));
    }
  }
}

TEST_F(AccountShopTest, ANewAccountBuysOneBasicTankAndTheOthersStayForSale) {
  NewAccount("new@example.com");
  EXPECT_EQ(am->tankBlueButtonText->text, "Satın Al [500]");
  Buy(&AccountManager::BuyGreenTank);
  Buy(&AccountManager::BuyWhiteTank);
  EXPECT_EQ(PopUpText(), "Yeterli paran yok. Düşman öldürerek para kazanabilirsin.");
  DataSnapshot record = Record();
  EXPECT_EQ(record.Child("money").Text(), "0");
  EXPECT_EQ(record.Child("tanks/green").Text(), "true");
  EXPECT_EQ(record.Child("tanks/white").Text(), "false");
  EXPECT_EQ(am->tankGreenButtonText->text, "Satın Alındı");
  EXPECT_FALSE(am->tankGreenButton->interactable);
  for (Ref<Text>* label : {&am->tankBlueButtonText, &am->tankRedButtonText, &am->tankWhiteButtonText})
    EXPECT_EQ((*label)->text, "Satın Al [500]");
  EXPECT_EQ(am->myTanks, (std::set<std::string>{"green"}));
  // Bought already (say, from another game on the account): nothing is paid twice.
  Write("money", 700);
  am->BuyGreenTank();
  Settle();
  EXPECT_EQ(Record().Child("money").Text(), "700");
  // The garage now lets exactly the green tank be selected.
  Garage* garage = Garage::Instance(*world);
  garage->currentBullet = 0;
  garage->SETPAGE(1);
  EXPECT_TRUE(garage->selectTankButton->interactable);
  garage->SETPAGE(0);
  EXPECT_EQ(garage->selectTankButtonText->text, "Tank Kilitli");
}

TEST_F(AccountShopTest, RewardsPaidWhileAPurchaseRunsAreAllKept) {
  NewAccount("racer@example.com");
  // Fifty rewards of 10 from another connection, the purchase in the middle of them.
  std::unique_ptr<World> second = std::make_unique<World>(ProjectContent(), 2, "second");
  second->log().echo = false;
  CloudSettings settings;
  settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
  CloudServices::Of(*second).Configure(settings);
  auto signedIn = CloudServices::Of(*second).accounts().SignIn("racer@example.com", "correct-horse");
  ASSERT_TRUE(WaitDone(signedIn));
  DatabaseReference money = CloudServices::Of(*second).database().Root().Child("users/" + uid + "/money");
  std::vector<TaskPtr<std::int32_t>> rewards;
  for (int i = 0; i < 25; ++i) rewards.push_back(money.Add(10));
  am->BuyRedTank();
  for (int i = 0; i < 25; ++i) rewards.push_back(money.Add(10));
  Settle();
  for (auto& r : rewards) {
    ASSERT_TRUE(WaitDone(r));
    EXPECT_FALSE(r->Failed()) << r->ErrorMessage();
  }
  DataSnapshot record = Record();
  EXPECT_EQ(record.Child("money").Text(), "500");  // 500 - 500 + 50 × 10
  EXPECT_EQ(record.Child("tanks/red").Text(), "true");
}

TEST_F(AccountShopTest, AnUpdateRefusedPartWayLeavesMoneyAndOwnershipAsTheyWere) {
  NewAccount("careful@example.com", 800);
  // The price and the flag with a third write the server refuses (another player's record):
  // the whole update goes, none of it stays.
  std::vector<std::pair<std::string, DatabaseWrite>> writes;
  writes.emplace_back("users/" + uid + "/money", DatabaseAdd{-500, 0});
  writes.emplace_back("users/" + uid + "/tanks/red", true);
  writes.emplace_back("users/someone-else/money", 1);
  auto update = CloudServices::Of(*world).database().UpdateChildren(std::move(writes));
  ASSERT_TRUE(WaitDone(update));
  EXPECT_TRUE(update->Failed());
  DataSnapshot record = Record();
  EXPECT_EQ(record.Child("money").Text(), "800");
  EXPECT_EQ(record.Child("tanks/red").Text(), "false");
  // The shop's own purchase of the same tank then goes through whole.
  Buy(&AccountManager::BuyRedTank);
  EXPECT_EQ(Record().Child("money").Text(), "300");
  EXPECT_EQ(Record().Child("tanks/red").Text(), "true");
}

TEST_F(AccountShopTest, SigningOutForgetsTheBoughtMarksBeforeTheNextAccount) {
  NewAccount("first@example.com");
  Buy(&AccountManager::BuyRedTank);
  ASSERT_FALSE(am->tankRedButton->interactable);
  am->SignOutButton();
  EXPECT_TRUE(am->tankRedButton->interactable);
  EXPECT_EQ(am->myBullets, (std::set<std::string>{"player"}));
  NewAccount("second@example.com");
  EXPECT_TRUE(am->tankRedButton->interactable);
  EXPECT_EQ(am->tankRedButtonText->text, "Satın Al [500]");
  EXPECT_FALSE(am->myTanks.contains("red"));
}

}  // namespace account_shop_test

}  // namespace zirh::test
