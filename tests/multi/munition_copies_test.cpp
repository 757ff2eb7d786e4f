// Another machine's copies of a munition on a delayed link: they touch nothing physically (a
// body in their path is left exactly as it was) yet hide on contact, and a homing missile's copy
// turns as its owner's updates show rather than steering itself.
#include <cmath>

#include "ai/enemy_tank.h"
#include "combat/homing_missile.h"
#include "multi/multi_fixture.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "player/player_controller.h"

namespace zirh::test {
namespace munition_copies_test {

const TagList kTargets = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Enemy/Tank"});

struct Fired {
  std::string name;
  std::function<GameObject*(PlayerController& tank, Transform& muzzle)> fire;
};
std::vector<Fired> Kinds() {
  return {
      {"PlayerBullet", [](PlayerController& t, Transform& m) { return t.Shoot("PlayerBullet", m, 1, 600, 0, &t.transform()); }},
      {"AllyRocket", [](PlayerController& t, Transform& m) { return t.Shoot("AllyRocket", m, 0, 600, 0, &t.transform()); }},
      {"PlayerMissile",
       [](PlayerController& t, Transform& m) { return t.Missile("PlayerMissile", m, 1, 600, 20000, kTargets, 10, &t.transform()); }},
  };
}

// The host watches; "Ayşe" fires from her tank's machine over a link that delays each frame 40 ms.
struct MunitionCopiesTest : MultiFixture {
  MunitionCopiesTest() : MultiFixture(Config(2000), LinkConditions{.latencyMs = 40}) {}
  void SetUp() override {
    host = &Host();
    shooter = &Guest("Ayşe");
    tank = shooter->room().Instantiate("Tank-Blue", Vec3(Vec2{-20, 0}), 0)->GetComponent<PlayerController>();
    tank->botIndicator = {};
    RunFor(0.3);
  }
  // Fires the munition up from the point, in the shooter's next frame as a press does; its view id.
  int Fire(const Fired& kind, Vec2 from) {
    GameObject& muzzle = shooter->world->CreateObject("Muzzle");
    muzzle.transform().SetPosition({from.x, from.y, 0});
    int view = 0;
    tank->StartSequence(Run([&] {
      GameObject* o = kind.fire(*tank, muzzle.transform());
      ASSERT_NE(o, nullptr);
      view = o->GetComponent<NetworkView>()->ViewID();
    }));
    Step();
    shooter->world->Destroy(&muzzle);
    return view;
  }
  static Sequence Run(std::function<void()> action) {
    action();
    co_return;
  }

  Machine* host = nullptr;
  Machine* shooter = nullptr;
  PlayerController* tank = nullptr;
};

TEST_F(MunitionCopiesTest, ACopyLeavesABodyInItsPathUntouchedAndHides) {
  float x = 0;
  for (const Fired& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    x += 10;
    // A loose body only the host has: the firing machine's munition flies on past where it stands.
    // Wide enough that the copy, placed anew each frame, lands inside it.
    GameObject& crate = host->world->CreateObject("Crate");
    crate.transform().SetPosition({x, 12, 0});
    auto& body = crate.AddComponent<Rigidbody2D>();
    crate.AddComponent<CircleCollider2D>().SetRadius(4);
    Step();
    const Vec2 at = body.position();

    const int view = Fire(kind, {x, 0});
    bool hidden = false;
    for (int i = 0; i < 75; ++i) {
      Step();
      if (NetworkView* copy = host->room().Find(view)) hidden |= !copy->gameObject().activeSelf();
    }
    EXPECT_TRUE(hidden) << "the copy hid on touching the body";
    EXPECT_EQ(body.position().x, at.x);
    EXPECT_EQ(body.position().y, at.y);
    EXPECT_EQ(body.velocity().x, 0);
    EXPECT_EQ(body.velocity().y, 0);
    EXPECT_EQ(body.angularVelocity(), 0);
    ASSERT_NE(shooter->room().Find(view), nullptr) << "nothing stood in the way on the firing machine";
    EXPECT_TRUE(shooter->room().Find(view)->gameObject().activeSelf());
    host->world->Destroy(&crate);
    RunFor(5);  // the munitions' lifetime
  }
}

TEST_F(MunitionCopiesTest, AMissileCopyShowsItsOwnersTurnAndHidesOnItsTarget) {
  // The host's enemy tank, up and to the right of the muzzle: the missile turns to it.
  GameObject* enemy = host->room().Instantiate("Lvl 1 Enemy", Vec3(Vec2{4, 6}), 0);
  auto* unit = enemy->GetComponent<EnemyTank>();
  unit->targetTags.clear();
  unit->canPlaceMine = false;
  RunFor(0.3);
  const int enemyView = enemy->GetComponent<NetworkView>()->ViewID();
  const float full = unit->currentHealth;

  const int view = Fire(Kinds()[2], {0, 0});
  NetworkView* copy = nullptr;
  for (int i = 0; i < 10 && !copy; ++i, Step()) copy = host->room().Find(view);
  ASSERT_NE(copy, nullptr);
  const float startFacing = copy->transform().rotation();
  float turned = 0;
  for (int i = 0; i < 60 && host->room().Find(view); ++i) {
    Step();
    if (NetworkView* c = host->room().Find(view)) {
      turned = std::max(turned, std::abs(std::remainder(c->transform().rotation() - startFacing, 360.0f)));
      EXPECT_TRUE(c->GetComponent<Missile>()->targets.empty()) << "a copy senses nothing";
    }
  }
  EXPECT_GT(turned, 20) << "the copy showed the turn toward the target";
  RunFor(0.5);
  EXPECT_EQ(host->room().Find(view), nullptr) << "the owner's missile hit and was removed everywhere";
  for (Machine* m : {host, shooter}) {
    ASSERT_NE(m->room().Find(enemyView), nullptr);
    EXPECT_EQ(Damageable::Of(m->room().Find(enemyView)->gameObject())->currentHealth, full - 1) << "hit once";
  }
}

}  // namespace munition_copies_test
}  // namespace zirh::test
