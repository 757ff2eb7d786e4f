// The ally tank and the player's bot: counting in and out, the five bot orders, search mode,
// fighting, healing and death.
#include "ai/ally_tank.h"

#include "ai/ai_fixture.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/widgets/dropdown.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {

// Start hides the base version of the same name and sets manager again on each call, so a test
// must call it before Bot, and one that loops over cases gets fresh counts each time round.
struct AllyTankTest : AiFixture {
  GameManager* manager = nullptr;
  World& Start() {
    AiFixture::Start();
    manager = &AddManager();
    return *world;
  }
  // A bot at a point, facing up, obeying the player object.
  AllyTank& Bot(Vec2 at, GameObject& player) {
    // A plain EXPECT, since the fatal ASSERT forms of the test library can be used only in
    // functions that return void.
    GameObject* o = RoomService::Of(*world).Instantiate("Ally-Bot-Blue", Vec3(at), 0);
    EXPECT_NE(o, nullptr);
    auto& bot = *o->GetComponent<AllyTank>();
    // Set before any frame has run, so the tank already has a player to obey on its first one; the
    // first test then finds isBot true.
    bot.myPlayer = Ref<Transform>(&player.transform());
    return bot;
  }
  // Only x and y are compared, so a difference in depth never counts as distance.
  float DistanceTo(AllyTank& bot, Vec3 point) { return Distance(bot.transform().position().xy(), point.xy()); }
};

TEST_F(AllyTankTest, BotCountsItselfInOnceAndOutOnceWhenItsPlayerIsGone) {
  Start();
  GameObject& player = Player({0, 0});
  AllyTank& bot = Bot({1, 1}, player);
  // The bot enters the count while this frame runs, not when it is created, so the tests run one
  // before they read allyCount.
  world->Frame(0.02f);
  EXPECT_EQ(manager->allyCount, 1);
  EXPECT_TRUE(bot.isBot);
  world->Destroy(player);
  world->RunFor(0.1);
  EXPECT_EQ(manager->allyCount, 0);
  EXPECT_EQ(Spawns("ExplosionMark").size(), 1u);
  // The bot reference must not be used once the tank may be gone, so the test looks for leftover
  // tanks among the root objects instead.
  for (GameObject* o : world->RootObjects()) EXPECT_EQ(o->GetComponent<AllyTank>(), nullptr) << o->name;
}

TEST_F(AllyTankTest, ShotDownBotLeavesTheCountOnceEvenWhenHitTwiceInOneFrame) {
  Start();
  GameObject& player = Player({-6, 0});
  AllyTank& bot = Bot({1, 1}, player);
  world->Frame(0.02f);
  ASSERT_EQ(manager->allyCount, 1);
  // Either hit alone is enough to kill, and no frame runs between them, so the second finds a tank
  // that is already dead; counting it out twice would leave -1.
  bot.TakeDamage(bot.maxHealth);
  bot.TakeDamage(bot.maxHealth);
  world->RunFor(0.1);
  EXPECT_EQ(manager->allyCount, 0);
  EXPECT_EQ(Spawns("ExplosionMark").size(), 1u);
  EXPECT_TRUE(Spawns("Health").empty());  // an ally leaves no pick-up
}

TEST_F(AllyTankTest, OrdersTakeTheBotWhereTheySay) {
  struct Case {
    std::string_view order;
    Vec2 player;       // where the player stands after the order
    Vec2 expected;     // where the bot ends up
  } cases[] = {
      {BotOrders::Follow, {0, 8}, {0, 8}},
      {BotOrders::GoAhead, {6, 0}, {6, 5}},  // 5 ahead of a player facing up
      {BotOrders::Stay, {0, 8}, {2, 0}},
      {BotOrders::BackToBase, {0, 8}, {2, 0}},
  };
  // Each order gets its own start, so a pause or position left by one case cannot help or spoil
  // the next.
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.order));
    Start();
    GameObject& player = Player({-4, 0});
    AllyTank& bot = Bot({2, 0}, player);
    // The order is in place before the first frame, so the bot takes it at (2, 0) with the player
    // still at (-4, 0). Stay must therefore hold (2, 0) although the player moves off afterwards.
    manager->botText = std::string(c.order);
    world->Frame(0.02f);
    // Without this push the bot would already be at its expected point and the case would pass
    // with no driving; from (-2, 6) it has about 7.2 units to return.
    if (c.order == BotOrders::BackToBase) bot.transform().SetPosition({-2, 6, 0});  // pushed away from home
    player.transform().SetPosition(Vec3(c.player));
    world->RunFor(12);  // an order point the bot stands on first gives a pause of up to 6.5 s
    EXPECT_LE(DistanceTo(bot, Vec3(c.expected)), bot.patrolStopDistance + 0.3f);
    EXPECT_EQ(bot.newBotCmd, c.order);
  }
}

TEST_F(AllyTankTest, FollowingBotPausesOnArrivalBeforeFollowingAgain) {
  Start();
  GameObject& player = Player({0, 5});
  AllyTank& bot = Bot({0, 0}, player);
  manager->botText = std::string(BotOrders::Follow);
  world->RunFor(4);
  ASSERT_TRUE(bot.isWaiting);
  // The player is now 7 units further on, so only the pause can keep the bot where it is.
  player.transform().SetPosition({0, 12, 0});
  world->RunFor(1);  // the push it had on arrival dies away
  const Vec3 stopped = bot.transform().position();
  world->RunFor(2);  // still within the pause of 5.5 to 6.5 seconds
  EXPECT_LT(Distance(bot.transform().position(), stopped), 0.3f);
  // By the end 11 seconds have passed since the player moved; even the longest pause, 6.5, leaves
  // at least 4.5 for the drive.
  world->RunFor(8);
  EXPECT_LE(DistanceTo(bot, {0, 12, 0}), bot.patrolStopDistance + 0.3f);
}

TEST_F(AllyTankTest, SearchReachesFarAndAnotherOrderForgetsItsTargets) {
  Start();
  GameObject& player = Player({-3, 0});
  AllyTank& bot = Bot({0, 0}, player);
  // At 20 units the enemy is outside the normal spot distance of 7.5 but inside the 50 that
  // searching gives.
  Thing({0, 20}, "Enemy/Tank", "Enemy");
  manager->botText = std::string(BotOrders::Search);
  world->RunFor(0.6);
  EXPECT_FLOAT_EQ(bot.spotDistance, 50);
  // The first wait lets the order widen the spot distance, and this one leaves time for a scan at
  // the new distance.
  world->RunFor(0.6);
  EXPECT_EQ(bot.targets.size(), 1u);
  EXPECT_TRUE(bot.isAttack);  // the far enemy is beyond range: advance on it
  manager->botText = std::string(BotOrders::Follow);
  // A single frame must do: the new order itself drops the targets and the wide distance, without
  // waiting for a later scan.
  world->Frame(0.02f);
  EXPECT_FLOAT_EQ(bot.spotDistance, 7.5f);
  EXPECT_TRUE(bot.targets.empty());
}

TEST_F(AllyTankTest, SearchChosenDuringAFightKeepsTheSpotDistance) {
  Start();
  GameObject& player = Player({-3, 0});
  AllyTank& bot = Bot({0, 0}, player);
  // At 4 units the enemy is inside 7.5, so the bot already holds a target when the search order
  // comes.
  Thing({0, 4}, "Enemy/Tank", "Enemy");
  world->Frame(0.02f);
  ASSERT_EQ(bot.targets.size(), 1u);
  manager->botText = std::string(BotOrders::Search);
  world->RunFor(0.2);
  EXPECT_FLOAT_EQ(bot.spotDistance, 7.5f);
}

TEST_F(AllyTankTest, MapAllyFightsAnEnemyItSeesAndSparesOneBehindAWall) {
  Start();
  GameObject* o = RoomService::Of(*world).Instantiate("Ally Tank", {}, 0);
  ASSERT_NE(o, nullptr);
  Thing({0, 4}, "Enemy/Tank", "Enemy");
  // The wall stands on the straight line between the ally at the origin and the enemy at (-5, 0).
  Wall({-3, 0});
  Thing({-5, 0}, "Enemy/Tank", "Enemy");
  world->RunFor(1);
  auto& ally = *o->GetComponent<AllyTank>();
  ASSERT_EQ(ally.targets.size(), 1u);
  // The height tells the two enemies apart: the open one is at y 4, the hidden one at y 0.
  EXPECT_FLOAT_EQ(ally.targets[0]->transform().position().y, 4);
  EXPECT_FALSE(Spawns("AllyBullet").empty());
  EXPECT_EQ(manager->allyCount, 1);
}

TEST_F(AllyTankTest, HealIsClampedByTheOwner) {
  Start();
  GameObject& player = Player({-3, 0});
  AllyTank& bot = Bot({0, 0}, player);
  world->Frame(0.02f);
  bot.TakeDamage(1);
  // One point is missing and two are given, so without the clamp the health would end at one above
  // the maximum.
  bot.Heal(2);
  EXPECT_FLOAT_EQ(bot.currentHealth, bot.maxHealth);
}

}  // namespace zirh::test

namespace zirh::test {

using BotOrderControlTest = AiFixture;

TEST_F(BotOrderControlTest, ChoosingAnOrderInTheMatchDisplayReachesTheBot) {
  Start("War");
  world->Frame(0.02f);
  EXPECT_EQ(gm()->botText, BotOrders::Follow);  // the control's first choice
  GameObject* control = world->Find("BotOrder");
  ASSERT_NE(control, nullptr);
  // The order text is checked with no frame in between, so the control has to pass its choice on
  // at once; the bot gets 0.1 seconds to pick it up.
  control->GetComponent<Dropdown>()->SetValue(1);
  EXPECT_EQ(gm()->botText, BotOrders::Stay);
  world->RunFor(0.1);
  AllyTank* bot = nullptr;
  // The map may hold other ally tanks, so isBot picks out the one that takes orders.
  for (GameObject* o : world->RootObjects())
    if (auto* a = o->GetComponent<AllyTank>(); a && a->isBot) bot = a;
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->newBotCmd, BotOrders::Stay);
}

}  // namespace zirh::test
