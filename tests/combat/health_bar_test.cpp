// The damage and heal pattern on owned copies and on copies owned elsewhere.
#include "combat/health_bar.h"

#include <cmath>

#include "game/game_fixture.h"
#include "platform/net/room_service.h"
#include "platform/render/rect_transform.h"
#include "platform/render/sprite_library.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/slider.h"
#include "player/player_controller.h"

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

// A bar over a unit keeps clear of its body whichever way it faces: its lower edge stands above
// the corners of the turned body, so neither a boss's guns nor its tracks cross it.
TEST_F(GameFixture, EveryUnitsBarClearsItsBodyInAnyHeading) {
  Start();
  auto sprites = SpriteLibrary::ForContent(ZIRH_SOURCE_DIR "/content");
  for (const char* unit : {"Tank-Blue", "Ally Tank", "Lvl 1 Enemy", "Patrol Enemy", "Boss Enemy"}) {
    SCOPED_TRACE(unit);
    GameObject& o = *RoomService::Of(*world).Instantiate(unit, {0, 0, 0}, 0);
    world->Frame(0.02f);
    auto* bar = o.GetComponentInChildren<HealthBar>();
    auto* body = o.transform().Find("Body")->gameObject().GetComponent<SpriteRenderer>();
    ASSERT_TRUE(bar && body);
    const SpritePicture* picture = sprites->Find(body->sprite.name);
    ASSERT_NE(picture, nullptr);
    const Vec3 bodyScale = body->transform().lossyScale();
    const float corner = 0.5f * std::hypot(picture->size.x * bodyScale.x, picture->size.y * bodyScale.y);
    const auto* rect = bar->GetComponent<RectTransform>();
    const Transform& canvas = *bar->transform().parent();
    const float barBottom = canvas.position().y - o.transform().position().y +
                            (rect->anchoredPosition.y - rect->sizeDelta.y / 2) * canvas.lossyScale().y;
    EXPECT_GT(barBottom, corner) << "the bar's lower edge against the body's farthest corner";
    world->Destroy(o);
  }
}

// Every bar over a unit (the player's tank, its bot, ally and enemy tanks, turrets, the base)
// stands upright above its own unit in every frame it is drawn, from the match's first frame and
// again after the player's tank is respawned.
TEST_F(GameFixture, EveryBarStandsUprightAboveItsUnitFromTheFirstFrame) {
  for (const char* scene : {"War", "Defend", "BaseDefense", "Boss"}) {
    SCOPED_TRACE(scene);
    Start(scene);
    for (int life = 0; life < 2; ++life) {
      for (int frame = 0; frame < 50; ++frame) {
        world->Frame(0.02f);
        for (GameObject* unit : world->RootObjects()) {
          if (unit->pendingDestroy()) continue;
          for (HealthBar* bar : unit->GetComponentsInChildren<HealthBar>()) {
            const Transform& canvas = *bar->transform().parent();
            const Vec3 off = canvas.position() - unit->transform().position();
            EXPECT_NEAR(std::remainder(canvas.rotation(), 360.0f), 0, 0.01f)
                << unit->name << ", life " << life << ", frame " << frame;
            EXPECT_NEAR(off.x, 0, 0.01f) << unit->name << ", life " << life << ", frame " << frame;
            EXPECT_GT(off.y, 0.3f) << unit->name << ", life " << life << ", frame " << frame;
          }
        }
      }
      if (life == 0) {
        for (GameObject* o : world->RootObjects())
          if (auto* tank = o->GetComponent<PlayerController>()) tank->TakeDamage(tank->maxHealth + 1);
        world->RunFor(10.0);
      }
    }
  }
}

}  // namespace zirh::test
