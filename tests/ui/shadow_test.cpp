// The shadow follower keeps its world offset below a turning unit and stops with it.
#include "ui/shadow.h"

#include <cmath>

#include "game/game_fixture.h"

namespace zirh::test {
namespace shadow_test {

TEST(ShadowTest, KeepsTheSameWorldOffsetWhileTheUnitTurnsAndMoves) {
  World world(ProjectContent(), 1, "shadow");
  world.log().echo = false;
  GameObject& unit = world.CreateObject("Unit");
  GameObject& body = world.CreateObject("Body", &unit.transform());
  GameObject& shade = world.CreateObject("Shadow", &body.transform());
  shade.transform().SetLocalPosition({0.2f, -0.3f, 0.5f});
  shade.AddComponent<Shadow>();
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

}  // namespace shadow_test
}  // namespace zirh::test
