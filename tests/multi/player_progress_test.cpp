// The player's tank online on a room server and a real backend: a survived hit shakes the
// owner's camera only, a death counts once on the victim's record, and a level reached pays its
// reward once and says so in the pop-up and everybody's chat.
#include <chrono>
#include <thread>

#include "account/account_manager.h"
#include "multi/multi_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/widgets/text.h"
#include "player/player_controller.h"
#include "server/backend/test_backend.h"

namespace zirh::test {

namespace player_progress_test {

struct PlayerProgressTest : HostAndGuestFixture {
  TestBackend backend{Engine::Sqlite};
  std::string uid;

  // The host's account, with this experience, and both machines on "War".
  void Play(int xp) {
    ASSERT_TRUE(backend.Started());
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(*host->world).Configure(settings);
    auto created = CloudServices::Of(*host->world).accounts().CreateAccount("ayse@example.com", "correct-horse");
    ASSERT_TRUE(WaitDone(created));
    uid = created->Result().uid;
    Write("xp", xp);
    Write("money", 0);
    Write("deaths", 0);
    host->room().LoadLevel("War");
    ASSERT_TRUE(UntilAnswered([&] { return Tank(*host) && Tank(*guest, false); }));
  }
  void Write(const std::string& key, int value) {
    auto w = Record().Child(key).SetValue(value);
    ASSERT_TRUE(WaitDone(w));
  }
  DatabaseReference Record() { return CloudServices::Of(*host->world).database().Root().Child("users/" + uid); }
  int Read(const std::string& key) {
    auto r = Record().Child(key).GetValue();
    EXPECT_TRUE(WaitDone(r));
    return std::stoi(r->Result().Text());
  }
  // The host's tank on a machine: its own copy, or the copy it sees of the other's.
  static PlayerController* Tank(Machine& m, bool own = true) {
    for (PlayerController* t : m.FindAll<PlayerController>())
      if (t->PV && t->PV->IsMine() == own) return t;
    return nullptr;
  }
};

TEST_F(PlayerProgressTest, ASurvivedHitShakesTheOwnerAndADeathCountsOnceOnTheVictimsRecord) {
  Play(0);
  PlayerController* mine = Tank(*host);
  PlayerController* seen = Tank(*guest, false);
  ASSERT_TRUE(mine && seen);
  mine->TakeDamage(1);
  EXPECT_GT(mine->shakeTimeRemaining, 0);
  Step(2);
  EXPECT_LE(seen->shakeTimeRemaining, 0);  // the other machine's copy takes the hit without a shake
  // The guest's shell kills the host's tank: the host's machine counts the death, once.
  seen->TakeDamage(100);
  Step(3);
  EXPECT_TRUE(UntilAnswered([&] { return Read("deaths") == 1; }));
  Step(10);
  EXPECT_EQ(Read("deaths"), 1);
}

TEST_F(PlayerProgressTest, OneLevelReachedPaysItsRewardOnceAndTellsEverybody) {
  Play(90);
  PlayerController* mine = Tank(*host);
  ASSERT_TRUE(UntilAnswered([&] { return mine->lastLevel == 0 && mine->currentLevel == 0; }, 5));
  Write("xp", 120);  // past the first threshold, 100: level 1, whose reward is 50
  ASSERT_TRUE(UntilAnswered([&] { return mine->lastLevel == 1; }, 8));
  GameManager* gm = host->gm();
  EXPECT_TRUE(gm->LevelUpPopUp->activeSelf());
  EXPECT_EQ(gm->LevelUpPopUpText->text, "Seviye Atladın!\n( <color=#FFC000>1</color> )\nÖdül: <color=#00C0FF>$50</color>");
  EXPECT_TRUE(UntilAnswered([&] { return Read("money") == 50; }));
  EXPECT_TRUE(UntilAnswered([&] { return guest->gm()->chatField->text.find("seviyeye ulaştı") != std::string::npos; }, 2))
      << "host: " << gm->chatField->text << " guest: " << guest->gm()->chatField->text;
  // The pop-up closes after 4 seconds, and the watch pays nothing more at the same level.
  RunFor(5.5);
  EXPECT_FALSE(gm->LevelUpPopUp->activeSelf());
  EXPECT_EQ(Read("money"), 50);
}

}  // namespace player_progress_test

}  // namespace zirh::test
