// The room's scoreboards on one room server and a real backend: the in-match and end-of-match
// boards list exactly the room's players by their accounts (two accounts with one nick name are
// two rows, an account outside the room is none), most kills first; the global board asks for its
// top rows only and shows each row's level.
#include <chrono>
#include <thread>

#include "account/account_manager.h"
#include "account/room_score_item.h"
#include "account/score_element.h"
#include "multi/multi_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"
#include "server/backend/test_backend.h"

namespace zirh::test {

namespace room_scores_test {

struct RoomScoresTest : MultiFixture {
  TestBackend backend{Engine::Sqlite, [](server::BackendConfig& c) { c.signUpsPerHour = 100; }};

  void Connect(World& w) {
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
    CloudServices::Of(w).Configure(settings);
  }
  // An account signed in on the machine, with a record of these values.
  void Account(World& w, const std::string& email, const std::string& name, int kills, int deaths, int xp = 0) {
    auto created = CloudServices::Of(w).accounts().CreateAccount(email, "correct-horse");
    ASSERT_TRUE(WaitDone(created));
    ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
    const std::string base = "users/" + created->Result().uid + "/";
    auto written = CloudServices::Of(w).database().UpdateChildren(std::vector<std::pair<std::string, DatabaseValue>>{
        {base + "username", name}, {base + "kills", kills}, {base + "deaths", deaths}, {base + "score", kills * 10},
        {base + "money", 500}, {base + "xp", xp}});
    ASSERT_TRUE(WaitDone(written));
    ASSERT_FALSE(written->Failed()) << written->ErrorMessage();
  }
  static std::vector<std::string> Rows(Transform* content) {
    std::vector<std::string> rows;
    if (!content) return rows;
    for (Transform* row : content->children()) {
      if (row->gameObject().pendingDestroy()) continue;
      if (auto* e = row->gameObject().GetComponent<ScoreElement>())
        rows.push_back(e->usernameText->text + " " + e->killsText->text + " " + e->deathsText->text + " " + e->levelText->text);
      if (auto* e = row->gameObject().GetComponent<RoomScoreItem>())
        rows.push_back(e->usernameText->text + " " + e->killsText->text + " " + e->deathsText->text);
    }
    return rows;
  }
};

TEST_F(RoomScoresTest, TheRoomsBoardsListItsPlayersByAccountMostKillsFirst) {
  ASSERT_TRUE(backend.Started());
  Machine& host = Host();
  Machine& guest = Guest("Misafir");
  Connect(*host.world);
  Connect(*guest.world);
  // Two accounts with one name, and a better player who is not in the room.
  Account(*host.world, "a@example.com", "Tank", 3, 1, 250);
  Account(*guest.world, "b@example.com", "Tank", 12, 4);
  {
    World outsider(MultiContent(), 9, "outsider");
    Connect(outsider);
    Account(outsider, "c@example.com", "Usta", 99, 0);
  }
  host.room().LoadLevel("War");
  ASSERT_TRUE(UntilAnswered([&] { return guest.world->activeSceneName() == "War"; }));
  Step(5);

  AccountManager* board = AccountManager::Instance(*host.world);
  ASSERT_NE(board, nullptr);
  board->LoadScoresIG();
  EXPECT_TRUE(board->ScoreboardIG->activeSelf());
  const std::vector<std::string> inMatch{"Tank 12 4 0", "Tank 3 1 2"};
  EXPECT_TRUE(UntilAnswered([&] { return Rows(board->scoreboardContentIG.get()) == inMatch; }))
      << ::testing::PrintToString(Rows(board->scoreboardContentIG.get()));

  host.room().LoadLevel("GameResults");
  ASSERT_TRUE(UntilAnswered([&] { return host.world->activeSceneName() == "GameResults"; }));
  const std::vector<std::string> endOfMatch{"Tank 12 4", "Tank 3 1"};
  auto endRows = [&] {
    GameObject* container = host.world->Find("ENDGAME_SCOREBOARD");
    return container ? Rows(&container->transform()) : std::vector<std::string>{};
  };
  EXPECT_TRUE(UntilAnswered([&] { return endRows() == endOfMatch; })) << ::testing::PrintToString(endRows());
}

TEST_F(RoomScoresTest, OfflineTheInMatchBoardSaysThereIsNone) {
  auto m = std::make_unique<World>(MultiContent(), 1, "alone");
  m->log().echo = false;
  RoomService::Of(*m).SetOfflineMode(true);
  RoomService::Of(*m).CreateRoom("offline");
  m->LoadSceneNow("War");
  m->Frame(0.02f);
  AccountManager* board = AccountManager::Instance(*m);
  board->LoadScoresIG();
  m->Frame(0.02f);
  EXPECT_EQ(Rows(board->scoreboardContentIG.get()), std::vector<std::string>{"ÇEVRİMDIŞI MODDA SKOR TABLOSU YOKTUR 0 0 0"});
}

TEST_F(RoomScoresTest, TheGlobalBoardShowsItsTopRowsWithTheirLevels) {
  ASSERT_TRUE(backend.Started());
  auto w = std::make_unique<World>(MultiContent(), 1, "menu");
  w->log().echo = false;
  Connect(*w);
  w->LoadSceneNow("SampleScene");
  w->Frame(0.02f);
  // More records than the board shows; the signed-in one is last.
  for (int i = 0; i < AccountManager::GlobalBoardRows + 2; ++i) {
    CloudServices::Of(*w).accounts().SignOut();
    // Appended rather than "p" + ...: GCC 12 warns falsely (-Wrestrict) on that form at -O2.
    const std::string n = std::to_string(i);
    std::string email = "p", nick = "P";
    email.append(n).append("@example.com");
    nick.append(n);
    Account(*w, email, nick, i, 0, i * 30);
  }
  AccountManager* am = AccountManager::Instance(*w);
  am->ScoreboardButton();
  auto rows = [&] { return Rows(am->scoreboardContent.get()); };
  for (int i = 0; i < 1000 && rows().size() < static_cast<size_t>(AccountManager::GlobalBoardRows); ++i) {
    w->Frame(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<std::string> got = rows();
  ASSERT_EQ(got.size(), static_cast<size_t>(AccountManager::GlobalBoardRows));
  const int top = AccountManager::GlobalBoardRows + 1;
  // Most kills first, each row at the level of its experience.
  EXPECT_EQ(got.front(), "P" + std::to_string(top) + " " + std::to_string(top) + " 0 " +
                             std::to_string(GameManager::Instance(*w)->GetLevel(top * 30)));
  EXPECT_EQ(got.back(), "P2 2 0 0");
  EXPECT_TRUE(w->Find("Menu/Scoreboard")->activeSelf());
  auto* first = am->scoreboardContent->children().front()->gameObject().GetComponent<ScoreElement>();
  EXPECT_EQ(first->rankSprite->sprite.name, "Level" + std::to_string(GameManager::Instance(*w)->GetLevel(top * 30) + 1));
}

}  // namespace room_scores_test

}  // namespace zirh::test
