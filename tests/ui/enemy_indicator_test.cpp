// The unit marker: it leaves its unit's hierarchy, follows its position, goes with it, and one
// that keeps on screen waits at the view's edge while its unit is out of sight.
#include "ui/enemy_indicator.h"

#include "game/game_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"

namespace zirh::test {
namespace enemy_indicator_test {

struct EnemyIndicatorTest : ::testing::Test {
  World world{ProjectContent(), 1, "marker"};
  GameObject* unit = nullptr;
  GameObject* marker = nullptr;

  void Place(bool keepOnScreen) {
    world.log().echo = false;
    unit = &world.CreateObject("Unit");
    unit->transform().SetPositionAndRotation({1, 1, 0}, 40);
    unit->transform().SetLocalScale({2, 2, 2});
    marker = &world.CreateObject("Marker", &unit->transform());
    marker->transform().SetLocalPosition({0, 0, -3});
    marker->AddComponent<SpriteRenderer>().sprite.name = "EnemyMarker";
    marker->AddComponent<EnemyIndicator>().keepOnScreen = keepOnScreen;
    world.Frame(0.02f);
  }
  Vec3 at() const { return marker->transform().position(); }
  bool drawn() const { return marker->GetComponent<SpriteRenderer>()->enabled(); }
};

TEST_F(EnemyIndicatorTest, FollowsItsUnitWithoutItsTurnAndGoesTheFrameAfterIt) {
  Place(false);
  EXPECT_EQ(marker->transform().parent(), nullptr);
  EXPECT_NEAR(marker->transform().rotation(), 0, 1e-4f) << "the unit's heading is not its own";
  EXPECT_NEAR(marker->transform().localScale().x, 1, 1e-4f) << "nor the unit's size";
  const Vec3 detached = at();
  unit->transform().SetPositionAndRotation({7, -2, 5}, 200);
  world.Frame(0.02f);
  EXPECT_NEAR(at().x, 7, 1e-4f);
  EXPECT_NEAR(at().y, -2, 1e-4f);
  EXPECT_NEAR(at().z, detached.z, 1e-4f) << "its own depth stays";
  EXPECT_NEAR(marker->transform().rotation(), 0, 1e-4f) << "nor does it turn with the unit";
  Ref<GameObject> ref(marker);
  world.Destroy(unit);
  world.Frame(0.02f);
  world.Frame(0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(EnemyIndicatorTest, OffScreenUnitIsShownAtTheViewsEdgeAndAVisibleOneIsNot) {
  Renderer::Of(world).SetScreenSize({1280, 720});
  GameObject& eye = world.CreateObject("Eye");
  eye.transform().SetPosition({10, 0, -10});
  eye.AddComponent<Camera>().orthographicSize = 5;  // 17.8 by 10 units on a 16:9 screen
  Place(true);
  struct Case {
    Vec3 unit;
    bool drawn;
    Vec2 marker;
  } cases[] = {
      {{12, 3, 0}, false, {12, 3}},     // in sight
      {{40, 0, 0}, true, {18.29f, 0}},  // right of the view, on its edge less the margin
      {{10, -30, 0}, true, {10, -4.4f}},
      {{-30, 20, 0}, true, {10 - 8.289f, 20 * 8.289f / 40}},  // toward a corner: onto the nearer edge
  };
  for (const Case& c : cases) {
    unit->transform().SetPosition(c.unit);
    world.Frame(0.02f);
    EXPECT_EQ(drawn(), c.drawn) << c.unit.x << "," << c.unit.y;
    EXPECT_NEAR(at().x, c.marker.x, 0.02f) << c.unit.x << "," << c.unit.y;
    EXPECT_NEAR(at().y, c.marker.y, 0.02f) << c.unit.x << "," << c.unit.y;
  }
}

}  // namespace enemy_indicator_test
}  // namespace zirh::test
