// The autopilot's drivable grid on bare wall colliders: paths go round walls, never through them,
// and a closed room cannot be reached.
#include "player/nav_grid.h"

#include "game/game_fixture.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/physics_world.h"

namespace zirh::test {

struct NavGridTest : GameFixture {
  NavGrid grid;
  uint32_t walls = 0;
  void SetUp() override {
    Start();
    walls = 1u << world->content().NameToLayer("Wall");
  }
  // A row of wall posts a metre apart, as the maps lay them.
  void WallRow(Vec2 from, Vec2 to) {
    const int n = static_cast<int>(Distance(from, to) + 0.5f);
    for (int k = 0; k <= n; ++k) {
      GameObject& o = world->CreateObject("Wall");
      o.layer = world->content().NameToLayer("Wall");
      o.transform().SetPosition(Vec3(from + (to - from) * (n ? static_cast<float>(k) / n : 0)));
      o.AddComponent<CircleCollider2D>().SetRadius(0.55f);
    }
  }
  void Build() {
    world->RunFor(0.05);
    grid.Build(PhysicsWorld::Of(*world), walls, 0.55f);
  }
  bool PathCrossesWall(const std::vector<Vec2>& path) {
    for (Vec2 p : path)
      if (!grid.IsFree(p)) return true;
    return false;
  }
};

TEST_F(NavGridTest, PathGoesRoundAWallItCannotCross) {
  // An arena with a wall across the middle, open only at its right end.
  WallRow({-10, -10}, {10, -10});
  WallRow({-10, 10}, {10, 10});
  WallRow({-10, -10}, {-10, 10});
  WallRow({10, -10}, {10, 10});
  WallRow({-10, 0}, {6, 0});
  Build();
  const Vec2 from{-5, -5}, to{-5, 5};
  EXPECT_FALSE(grid.ClearRun(from, to));
  const auto path = grid.FindPath(from, to);
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(PathCrossesWall(path));
  EXPECT_NEAR(path.back().x, to.x, 0.5f);
  EXPECT_NEAR(path.back().y, to.y, 0.5f);
  float rightmost = -100;
  for (Vec2 p : path) rightmost = std::max(rightmost, p.x);
  EXPECT_GT(rightmost, 6.5f) << "round the open end of the wall";
  // Along one side the way is straight.
  EXPECT_TRUE(grid.ClearRun({-5, -5}, {4, -5}));
}

TEST_F(NavGridTest, AClosedRoomHasNoPathAndAGoalInAWallIsMovedOutOfIt) {
  WallRow({-10, -10}, {10, -10});
  WallRow({-10, 10}, {10, 10});
  WallRow({-10, -10}, {-10, 10});
  WallRow({10, -10}, {10, 10});
  WallRow({2, 2}, {6, 2});
  WallRow({2, 6}, {6, 6});
  WallRow({2, 2}, {2, 6});
  WallRow({6, 2}, {6, 6});
  Build();
  EXPECT_TRUE(grid.FindPath({-5, -5}, {4, 4}).empty());
  // A goal on a wall post is reached beside it.
  const auto path = grid.FindPath({-5, -5}, {0, -10});
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(PathCrossesWall(path));
  EXPECT_LT(Distance(path.back(), {0, -10}), 2.0f);
}

}  // namespace zirh::test
