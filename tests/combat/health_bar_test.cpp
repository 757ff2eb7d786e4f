// The damage and heal pattern on owned copies and on copies owned elsewhere.
#include "combat/health_bar.h"

#include "game/game_fixture.h"
#include "platform/widgets/slider.h"

namespace zirh::test {

struct HealthBarTest : GameFixture {
  HealthBar* bar = nullptr;
  void SetUp() override {
    Start();
    GameObject& o = world->CreateObject("Unit");
    Slider& slider = o.AddComponent<Slider>();
    bar = &o.AddComponent<HealthBar>();
    bar->slider = Ref<Slider>(&slider);
  }
};

TEST_F(HealthBarTest, TwoHitsOfThreeOnFiveKillTheOwnerOnceAndEmptyEveryBar) {
  for (bool owned : {true, false}) {
    bar->SetMaxHealth(5);
    float health = 5;
    int deaths = 0;
    deaths += ReceiveDamage(health, bar, 3, owned);
    deaths += ReceiveDamage(health, bar, 3, owned);
    EXPECT_FLOAT_EQ(health, -1) << owned;
    EXPECT_FLOAT_EQ(bar->slider->value, 0) << owned;  // the bar's minimum
    EXPECT_EQ(deaths, owned ? 1 : 0);
    // A further hit: the owner ignores it, a copy owned elsewhere keeps subtracting.
    deaths += ReceiveDamage(health, bar, 3, owned);
    EXPECT_FLOAT_EQ(health, owned ? -1 : -4);
    EXPECT_EQ(deaths, owned ? 1 : 0);
  }
}

TEST_F(HealthBarTest, HealOfTwoAtNineOfTenClampsOnlyTheOwner) {
  for (bool owned : {true, false}) {
    bar->SetMaxHealth(10);
    float health = 9;
    ReceiveHeal(health, 10, bar, 2, owned);
    EXPECT_FLOAT_EQ(health, owned ? 10 : 11);
    EXPECT_FLOAT_EQ(bar->slider->value, 10);
  }
}

TEST_F(HealthBarTest, SetMaxHealthFillsTheBar) {
  bar->SetMaxHealth(7);
  EXPECT_FLOAT_EQ(bar->slider->maxValue, 7);
  EXPECT_FLOAT_EQ(bar->slider->value, 7);
}

}  // namespace zirh::test
