// The head counts in a room of three: a player who leaves takes his tank and bot out of the ally
// count on every other machine, whether a guest or the room host leaves, and the counts stay equal
// to the units alive on each machine.
#include "multi/multi_fixture.h"

#include "game/unit_census.h"

namespace zirh::test {

struct HeadCountsTest : MultiFixture {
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

}  // namespace zirh::test
