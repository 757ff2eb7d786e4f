// The head counts in a room of three: a player who leaves takes his tank and bot out of the ally
// count on every other machine, whether a guest or the room host leaves; a player who joins during
// the match starts from the room's counts; and the counts stay equal to the units alive on each
// machine.
#include "multi/multi_fixture.h"

#include "game/unit_census.h"
#include "platform/widgets/text.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {

struct HeadCountsTest : MultiFixture {
  explicit HeadCountsTest(LinkConditions link = {}) : MultiFixture(Config(2000), link) {}
  Machine* host = nullptr;
  Machine* first = nullptr;
  Machine* second = nullptr;
  void SetUp() override {
    host = &Host("Oda", "SampleScene");
    first = &Guest("Birinci");
    second = &Guest("İkinci");
    Step(3);
    host->room().LoadLevel("War");
    RunFor(1.5);
  }
  void ExpectCountsMatchTheUnits(std::initializer_list<Machine*> machines, const char* when) {
    for (Machine* m : machines) {
      const UnitCensus alive = TakeCensus(*m->world);
      EXPECT_EQ(alive.dead, 0) << m->world->name() << " " << when;
      EXPECT_EQ(m->gm()->allyCount, alive.allies) << m->world->name() << " " << when;
      EXPECT_EQ(m->gm()->enemyCount, alive.enemies) << m->world->name() << " " << when;
    }
  }
};

TEST_F(HeadCountsTest, ALeavingGuestsTankAndBotLeaveTheCountsOfTheOthers) {
  ExpectCountsMatchTheUnits({host, first, second}, "with three players");
  const int allies = host->gm()->allyCount, enemies = host->gm()->enemyCount;
  ASSERT_GE(allies, 6);  // three tanks and their bots at least
  second->room().LeaveRoom();
  RunFor(1);
  for (Machine* m : {host, first}) {
    EXPECT_EQ(m->gm()->allyCount, allies - 2) << m->world->name();
    EXPECT_EQ(m->gm()->enemyCount, enemies) << m->world->name();
  }
  ExpectCountsMatchTheUnits({host, first}, "after a guest left");
}

TEST_F(HeadCountsTest, WhenTheHostLeavesTheMapUnitsStayCountedAndOnlyHisOwnGo) {
  const int allies = first->gm()->allyCount, enemies = first->gm()->enemyCount;
  host->room().LeaveRoom();
  RunFor(1);
  for (Machine* m : {first, second}) {
    EXPECT_EQ(m->gm()->allyCount, allies - 2) << m->world->name();
    EXPECT_EQ(m->gm()->enemyCount, enemies) << m->world->name();
  }
  ExpectCountsMatchTheUnits({first, second}, "after the host left");
  // A bot shot down afterwards still leaves the count once on both.
  auto* bot = first->Find<AllyTank>(first->room().localActor());
  ASSERT_NE(bot, nullptr);
  bot->TakeDamage(100);
  RunFor(0.5);
  for (Machine* m : {first, second}) EXPECT_EQ(m->gm()->allyCount, allies - 3) << m->world->name();
}

// Every message takes three frames, so the host's count calls cross the joiner's arrival.
struct LaggyHeadCountsTest : HeadCountsTest {
  LaggyHeadCountsTest() : HeadCountsTest(LinkConditions{.latencyMs = 60}) {}
};

TEST_F(LaggyHeadCountsTest, APlayerWhoJoinsDuringTheMatchStartsFromTheRoomsCounts) {
  // Deaths before the join, on the host's side and a guest's, so the counts are no longer the map's.
  auto* enemy = host->Find<EnemyTank>();
  auto* bot = first->Find<AllyTank>(first->room().localActor());
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(bot, nullptr);
  enemy->TakeDamage(100);
  bot->TakeDamage(100);
  RunFor(1);
  const int allies = host->gm()->allyCount, enemies = host->gm()->enemyCount;

  // The joiner comes from the menu, as a player does, and the host's side keeps counting (a boss
  // summoning, frame after frame) while the join and the host's answer are on their way: no count
  // call in flight may be lost or doubled.
  Machine& late = AddMachine("Geç Gelen", {}, [](World& w) { w.LoadSceneNow("SampleScene"); });
  late.world->Frame(0.02f);
  late.room().JoinRoom("Oda");
  constexpr int kSummoned = 10;
  for (int i = 0; i < kSummoned; ++i, Step())
    host->room().Instantiate(std::string(Templates::SummonedEnemy), {8.0f + i, 0, 0}, 0);
  ASSERT_TRUE(Until([&] { return late.notes.Saw("joined"); }));
  RunFor(1.5);
  EXPECT_EQ(late.world->activeSceneName(), "War");
  EXPECT_EQ(host->gm()->allyCount, allies + 2) << "the joiner's tank and bot";
  EXPECT_EQ(host->gm()->enemyCount, enemies + kSummoned);
  ExpectCountsMatchTheUnits({host, first, second, &late}, "after a player joined");
  EXPECT_EQ(late.gm()->enemyCountText->text, std::to_string(allies + 2) + " vs " + std::to_string(enemies + kSummoned));

  // From then on every death reaches the joiner like everybody else.
  if (auto* other = host->Find<EnemyTank>()) other->TakeDamage(100);
  RunFor(1);
  ExpectCountsMatchTheUnits({host, first, second, &late}, "after a death seen by all four");
}

}  // namespace zirh::test
