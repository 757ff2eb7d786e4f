// Edge markers in a room: each machine points at the enemies from its own player's view.
#include "multi/multi_fixture.h"

#include <cmath>

#include "platform/physics/rigidbody_2d.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/sprite_renderer.h"
#include "player/player_controller.h"
#include "ui/enemy_indicator.h"

namespace zirh::test {
namespace edge_markers_test {

using EdgeMarkersOnlineTest = HostAndGuestFixture;

const Camera* Frontmost(World& w) {
  const Camera* view = nullptr;
  for (const Camera* c : w.Service<Drawables>().cameras)
    if (!view || c->depth >= view->depth) view = c;
  return view;
}

// The markers drawn on one machine, checked against that machine's view; how many were drawn.
int CheckMarkers(Machine& m) {
  const Camera* view = Frontmost(*m.world);
  auto* own = m.Find<PlayerController>(m.room().localActor());
  if (!view || !own) return 0;
  EXPECT_EQ(view, own->playerCamera.get()) << m.world->name() << ": the view is its own tank's";
  const Vec2 eye = view->transform().position().xy();
  const float halfH = view->orthographicSize, halfW = halfH * 1280.f / 720.f;
  int drawn = 0;
  for (EnemyIndicator* marker : m.FindAll<EnemyIndicator>()) {
    if (!marker->keepOnScreen || !marker->myTarget || !marker->GetComponent<SpriteRenderer>()->enabled()) continue;
    ++drawn;
    const Vec2 unit = marker->myTarget->position().xy() - eye;
    const Vec2 at = marker->transform().position().xy() - eye;
    EXPECT_TRUE(std::abs(unit.x) > halfW || std::abs(unit.y) > halfH) << m.world->name() << ": its unit is in sight";
    // On the view's edge less the margin, on the unit's side of the view.
    const float w = halfW - marker->edgeMargin, h = halfH - marker->edgeMargin;
    const bool onEdge = (std::abs(std::abs(at.x) - w) < 0.02f && std::abs(at.y) <= h + 0.02f) ||
                        (std::abs(std::abs(at.y) - h) < 0.02f && std::abs(at.x) <= w + 0.02f);
    EXPECT_TRUE(onEdge) << m.world->name() << ": " << at.x << "," << at.y;
    EXPECT_GT(at.x * unit.x + at.y * unit.y, 0) << m.world->name() << ": toward its unit";
  }
  return drawn;
}

// The guest drives off from the base: its markers stand on its own view's edge, the host's on the
// host's, in every frame.
TEST_F(EdgeMarkersOnlineTest, EachMachinePointsFromItsOwnView) {
  Step(3);
  host->room().LoadLevel("War");
  RunFor(1);
  auto* guestTank = guest->Find<PlayerController>(guest->room().localActor());
  ASSERT_NE(guestTank, nullptr);
  guestTank->rb->SetPosition(guestTank->transform().position().xy() + Vec2{8, 4});
  int hostDrawn = 0, guestDrawn = 0;
  for (int frame = 0; frame < 150; ++frame) {
    Step();
    hostDrawn += CheckMarkers(*host);
    guestDrawn += CheckMarkers(*guest);
  }
  EXPECT_GT(hostDrawn, 0);
  EXPECT_GT(guestDrawn, 0);
}

}  // namespace edge_markers_test
}  // namespace zirh::test
