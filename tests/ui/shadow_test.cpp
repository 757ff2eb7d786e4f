// The shadow follower keeps its world offset below a turning unit and stops with it.
#include "ui/shadow.h"

#include <cmath>
#include <functional>

#include "game/game_fixture.h"

namespace zirh::test {
namespace shadow_test {

// A unit, its body and the shadow under the body, as the tank templates hold them.
struct ShadowTest : ::testing::Test {
  World world{ProjectContent(), 1, "shadow"};
  GameObject& unit = world.CreateObject("Unit");
  GameObject& body = world.CreateObject("Body", &unit.transform());
  GameObject& shade = world.CreateObject("Shadow", &body.transform());
  Shadow& Attach(Vec3 local) {
    world.log().echo = false;
    shade.transform().SetLocalPosition(local);
    return shade.AddComponent<Shadow>();
  }
};

TEST_F(ShadowTest, KeepsTheSameWorldOffsetWhileTheUnitTurnsAndMoves) {
  Attach({0.2f, -0.3f, 0.5f});
  world.Frame(0.02f);
  for (float heading : {0.0f, 90.0f, 135.0f, 270.0f}) {
    unit.transform().SetPositionAndRotation({3, heading / 10, 1}, heading);
    world.Frame(0.02f);
    const Vec3 p = shade.transform().position();
    EXPECT_NEAR(p.x, 3.2f, 1e-4f) << heading;
    EXPECT_NEAR(p.y, heading / 10 - 0.3f, 1e-4f) << heading;
    EXPECT_NEAR(p.z, 1.5f, 1e-4f) << heading;
    EXPECT_NEAR(std::remainder(shade.transform().rotation() - heading, 360.0f), 0, 1e-3f) << heading;
  }
}

// A shadow at rest is left alone, so each change it must follow is one the skip could miss.
TEST_F(ShadowTest, FollowsEveryChangeAfterStandingStill) {
  GameObject& other = world.CreateObject("Other");
  other.transform().SetPositionAndRotation({-5, 2, 0}, 30);
  Shadow& shadow = Attach({0.2f, -0.3f, 0});
  unit.transform().SetPositionAndRotation({1, 1, 0}, 40);
  world.Frame(0.02f);
  world.Frame(0.02f);  // at rest
  struct Case {
    const char* change;
    std::function<void()> make;
    Vec3 expected;
  } cases[] = {
      {"the body moves under the unit", [&] { body.transform().SetLocalPosition({0.5f, 0.5f, 0}); }, {1.2f, 0.7f, 0}},
      {"code moves the shadow", [&] { shade.transform().SetPosition({9, 9, 0}); }, {1.2f, 0.7f, 0}},
      {"the body turns", [&] { body.transform().SetLocalRotation(70); }, {1.2f, 0.7f, 0}},
      {"a new offset", [&] { shadow.offset = {0.1f, 0.1f, 0}; }, {1.1f, 1.1f, 0}},
      {"another unit", [&] { shadow.myParent = Ref<Transform>(&other.transform()); }, {-4.9f, 2.1f, 0}},
      {"that unit moves", [&] { other.transform().SetPosition({0, 0, 0}); }, {0.1f, 0.1f, 0}},
  };
  for (const Case& c : cases) {
    c.make();
    world.Frame(0.02f);
    const Vec3 p = shade.transform().position();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.change;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.change;
    EXPECT_NEAR(std::remainder(shade.transform().rotation() - shadow.myParent->rotation(), 360.0f), 0, 1e-3f) << c.change;
  }
}

}  // namespace shadow_test
}  // namespace zirh::test
