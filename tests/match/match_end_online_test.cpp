// The end of an online match: victory on every machine, the reward of 100 once per machine through
// the real backend, everybody to "GameResults" and back through its button, the full server.
#include <chrono>
#include <thread>

#include "ai/base.h"
#include "match/persistent.h"
#include "multi/multi_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {

struct MatchEndOnlineTest : MultiFixture {
  TestBackend backend{Engine::Sqlite};

  // Signs the machine up on the backend; returns the new account's id.
  std::string SignUp(Machine& m, const std::string& email) {
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(*m.world).Configure(settings);
    auto created = CloudServices::Of(*m.world).accounts().CreateAccount(email, "correct-horse");
    EXPECT_TRUE(WaitDone(created));
    EXPECT_FALSE(created->Failed()) << created->ErrorMessage();
    return created->Failed() ? std::string() : created->Result().uid;
  }
  // The money of an account as the backend holds it, read from the machine's own client.
  std::string Money(Machine& m, const std::string& uid) {
    auto read = CloudServices::Of(*m.world).database().Root().Child("users").Child(uid).Child("money").GetValue();
    EXPECT_TRUE(WaitDone(read));
    return read->Failed() ? "failed" : read->Result().Text();
  }
  // Frames (with a little real time for the backend's answers) until no sequence is left on
  // the machines' account managers.
  void SettleRequests() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto busy = [&] {
      for (auto& m : machines_)
        if (m->world && m->world->sequences().running() > 0) return true;
      return false;
    };
    while (busy() && std::chrono::steady_clock::now() < deadline) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static bool Shown(const Ref<GameObject>& popUp) { return popUp && popUp->activeSelf(); }
};

TEST_F(MatchEndOnlineTest, VictoryTakesEverybodyToResultsAndPaysOncePerMachine) {
  ASSERT_TRUE(backend.Started());
  Machine& a = Host("Oda", "SampleScene");
  Machine& b = Guest("Misafir");
  for (Machine* m : {&a, &b}) m->world->CreateObject("NeverDestroy").AddComponent<NeverDestroy>();
  std::string uidA = SignUp(a, "ayse@example.com"), uidB = SignUp(b, "mehmet@example.com");
  a.room().LoadLevel("War");
  ASSERT_TRUE(Until([&] { return b.world->activeSceneName() == "War"; }));
  RunFor(0.5);
  ASSERT_GT(a.gm()->enemyCount, 0);
  ASSERT_EQ(b.gm()->enemyCount, a.gm()->enemyCount);

  a.gm()->UpdateEnemyCount(-a.gm()->enemyCount);  // the last enemies die on the host
  a.gm()->UpdateEnemyCount(1);                     // a summoned tank comes and goes: no second reward
  a.gm()->UpdateEnemyCount(-1);
  Step(3);
  for (Machine* m : {&a, &b}) {
    EXPECT_TRUE(Shown(m->gm()->WinPopUp)) << m->world->name();
    EXPECT_FALSE(Shown(m->gm()->OfflineWinPopUp)) << m->world->name();
  }
  RunFor(9.5);
  EXPECT_EQ(a.world->activeSceneName(), "War");
  RunFor(0.6);
  for (Machine* m : {&a, &b}) {
    EXPECT_EQ(m->world->activeSceneName(), Scenes::GameResults) << m->world->name();
    EXPECT_TRUE(NeverDestroy::Instance(*m->world)->LeftRoom);
    EXPECT_FALSE(m->gm()->inGame);
    EXPECT_TRUE(m->room().InRoom()) << "the results scene is still shared";
    // The results screen is spawned over the room, so every copy must be reachable.
    for (auto& r : m->world->log().records())
      EXPECT_EQ(r.text.find("has no NetworkView"), std::string::npos) << m->world->name() << ": " << r.text;
  }
  SettleRequests();
  EXPECT_EQ(Money(a, uidA), "100");
  EXPECT_EQ(Money(b, uidB), "100");

  // The back button calls the controller that is live when it is clicked.
  GameObject* back = b.world->Find("BACK_BUTTON");
  ASSERT_NE(back, nullptr);
  Ref<GameManager> old(b.gm());
  back->GetComponent<Button>()->Click();
  EXPECT_TRUE(old->wasInGame);
  ASSERT_TRUE(Until([&] { return b.world->activeSceneName() == Scenes::Menu; }));
  Step(2);
  EXPECT_FALSE(old);
  ASSERT_NE(b.gm(), nullptr);
  EXPECT_FALSE(b.gm()->wasInGame || b.gm()->inGame);
  EXPECT_FALSE(b.room().InRoom());
  EXPECT_EQ(a.world->activeSceneName(), Scenes::GameResults) << "the host stays until it leaves";
  EXPECT_EQ(Money(b, uidB), "100");
}

TEST_F(MatchEndOnlineTest, FallOfTheBaseIsADefeatWithinASecondOnEveryMachine) {
  Machine& a = Host("Oda", "SampleScene");
  Machine& b = Guest("Misafir");
  a.room().LoadLevel("BaseDefense");
  ASSERT_TRUE(Until([&] { return b.world->activeSceneName() == "BaseDefense"; }));
  Step(3);
  for (Machine* m : {&a, &b}) EXPECT_FALSE(Shown(m->gm()->LosePopUp)) << m->world->name();
  // A guest's hit takes the host's base out: the defeat within a second everywhere, with no
  // enemy count change.
  Base* base = b.gm()->allyBase.get();
  ASSERT_NE(base, nullptr);
  base->TakeDamage(base->maxHealth + 1);
  RunFor(1);
  for (Machine* m : {&a, &b}) {
    EXPECT_FALSE(m->gm()->allyBase) << m->world->name();
    EXPECT_TRUE(Shown(m->gm()->LosePopUp)) << m->world->name();
  }
  RunFor(4.5);
  for (Machine* m : {&a, &b}) {
    EXPECT_EQ(m->world->activeSceneName(), Scenes::Menu) << m->world->name();
    EXPECT_FALSE(m->room().InRoom()) << m->world->name();
  }
}

// A server with room for one player only.
struct FullServerMatchTest : MultiFixture {
  FullServerMatchTest() : MultiFixture(1) {}
};

TEST_F(FullServerMatchTest, FullServerShowsServerIsFullAndNoOtherCauseShowsAnything) {
  Machine& first = AddMachine("Birinci");
  first.world->LoadSceneNow("SampleScene");
  // The second machine has its menu root before it connects, as the game does.
  auto m = std::make_unique<Machine>();
  m->world = std::make_unique<World>(MultiContent(), 2, "İkinci");
  m->world->log().echo = false;
  m->world->LoadSceneNow("SampleScene");
  m->room().AddCallbackTarget(&m->notes);
  MemoryNetwork* net = &net_;
  ConnectSettings settings;
  settings.port = kPort;
  settings.gameVersion = "1.0";
  ASSERT_TRUE(m->room().ConnectWith(
      std::make_unique<RoomConnection>([net] { return std::make_unique<MemoryClientTransport>(*net); }), settings));
  machines_.push_back(std::move(m));
  Machine& second = *machines_.back();
  ASSERT_TRUE(Until([&] { return second.notes.Saw("disconnected"); }));
  ASSERT_EQ(second.notes.cause, DisconnectCause::MaxCcuReached);
  PopUp* popUp = PopUp::Instance(*second.world);
  EXPECT_TRUE(popUp->popUpWindow->activeSelf());
  EXPECT_EQ(popUp->title->text, "Bilgi");
  EXPECT_EQ(popUp->description->text,
            "Sunucular şuan da dolu. Lütfen birkaç dakika sonra tekrar deneyin. Sunucular doluyken çevrimdışı "
            "oynayabilirsiniz.");

  first.room().Disconnect();  // a cause of its own: nothing to show
  ASSERT_TRUE(Until([&] { return first.notes.Saw("disconnected"); }));
  EXPECT_FALSE(PopUp::Instance(*first.world)->popUpWindow->activeSelf());
}

}  // namespace zirh::test
