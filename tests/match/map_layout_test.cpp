// Every map's layout as a tank meets it: no unit, pick-up or patrol point sits inside a wall, a
// rock or the water, and from the player's spawn a tank can drive to within firing distance of
// every enemy and every pick-up, and to every point a patrol or an attack route heads for.
// SeaCastle's sea stops tanks but lets shells fly over it.
#include <cmath>
#include <deque>

#include "ai/ai_tank.h"
#include "ai/ally_tank.h"
#include "ai/enemy_tank.h"
#include "ai/enemy_turret.h"
#include "game/game_fixture.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "player/player_controller.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {
namespace map_layout_test {

// What stops a tank: the static circles of the wall and water layers.
struct Solid {
  Vec2 at;
  float radius;
  std::string name;
};

// A grid of the map at half a unit, free where a tank's centre fits.
struct Grid {
  static constexpr float kCell = 0.5f, kTank = 0.5f;
  Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
  int w = 0, h = 0;
  std::vector<char> free, reached;

  explicit Grid(const std::vector<Solid>& solids) {
    for (auto& s : solids) {
      min = {std::min(min.x, s.at.x), std::min(min.y, s.at.y)};
      max = {std::max(max.x, s.at.x), std::max(max.y, s.at.y)};
    }
    w = static_cast<int>((max.x - min.x) / kCell) + 1;
    h = static_cast<int>((max.y - min.y) / kCell) + 1;
    free.assign(static_cast<size_t>(w) * h, 1);
    reached.assign(free.size(), 0);
    for (auto& s : solids) {
      const float reach = s.radius + kTank;
      for (int y = Row(s.at.y - reach); y <= Row(s.at.y + reach); ++y)
        for (int x = Column(s.at.x - reach); x <= Column(s.at.x + reach); ++x)
          if (Inside(x, y) && Distance(Centre(x, y), s.at) < reach) free[Index(x, y)] = 0;
    }
  }
  int Column(float x) const { return static_cast<int>(std::floor((x - min.x) / kCell)); }
  int Row(float y) const { return static_cast<int>(std::floor((y - min.y) / kCell)); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w + x; }
  Vec2 Centre(int x, int y) const { return {min.x + (x + 0.5f) * kCell, min.y + (y + 0.5f) * kCell}; }

  void FloodFrom(Vec2 p) {
    std::deque<std::pair<int, int>> open{{Column(p.x), Row(p.y)}};
    while (!open.empty()) {
      auto [x, y] = open.front();
      open.pop_front();
      if (!Inside(x, y) || !free[Index(x, y)] || reached[Index(x, y)]) continue;
      reached[Index(x, y)] = 1;
      open.insert(open.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
  }
  // Whether a tank can get within distance of the point.
  bool Reaches(Vec2 p, float distance) const {
    for (int y = Row(p.y - distance); y <= Row(p.y + distance); ++y)
      for (int x = Column(p.x - distance); x <= Column(p.x + distance); ++x)
        if (Inside(x, y) && reached[Index(x, y)] && Distance(Centre(x, y), p) <= distance) return true;
    return false;
  }
};

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

struct MapLayoutTest : GameFixture, ::testing::WithParamInterface<std::string_view> {
  std::vector<Solid> solids;
  std::vector<GameObject*> all;

  void SetUp() override {
    Start(std::string(GetParam()));
    world->Frame(0.02f);
    world->Frame(0.02f);
    for (GameObject* root : world->RootObjects()) Collect(*root);
    const int wall = world->content().NameToLayer("Wall"), water = world->content().NameToLayer("Water");
    for (GameObject* o : all) {
      if (o->layer != wall && o->layer != water) continue;
      for (auto* c : o->GetComponents<CircleCollider2D>()) {
        Rigidbody2D* body = c->attachedRigidbody();
        if (c->isTrigger || (body && body->bodyType != RigidbodyType2D::Static)) continue;
        const Vec3 s = o->transform().lossyScale();
        solids.push_back({Flat(o->transform().position()), c->radius * std::max(std::abs(s.x), std::abs(s.y)), o->name});
      }
    }
  }
  void Collect(GameObject& o) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    all.push_back(&o);
    for (Transform* c : o.transform().children()) Collect(c->gameObject());
  }
  // The solid a point lies in, with a margin, or none.
  const Solid* Inside(Vec2 p, float margin) const {
    for (auto& s : solids)
      if (Distance(p, s.at) < s.radius + margin) return &s;
    return nullptr;
  }
};

TEST_P(MapLayoutTest, EveryEnemyPickUpAndWaypointIsClearAndReachableFromTheSpawn) {
  ASSERT_FALSE(solids.empty());
  Grid grid(solids);
  GameObject* player = nullptr;
  for (GameObject* o : all)
    if (o->GetComponent<PlayerController>()) player = o;
  ASSERT_NE(player, nullptr);
  const Vec2 spawn = Flat(player->transform().position());
  if (const Solid* s = Inside(spawn, 0.45f)) FAIL() << "the player spawns inside " << s->name;
  for (GameObject* o : all)
    if (auto* bot = o->GetComponent<AllyTank>(); bot && bot->isBot)
      if (const Solid* s = Inside(Flat(o->transform().position()), 0.4f)) ADD_FAILURE() << "the bot spawns inside " << s->name;
  grid.FloodFrom(spawn);

  int checked = 0;
  auto expect = [&](Vec2 p, const std::string& what, float reach, float margin) {
    ++checked;
    if (const Solid* s = Inside(p, margin)) ADD_FAILURE() << what << " at (" << p.x << ", " << p.y << ") is inside " << s->name;
    EXPECT_TRUE(grid.Reaches(p, reach)) << "no tank can reach " << what << " at (" << p.x << ", " << p.y << ")";
  };
  for (GameObject* o : all) {
    const Vec2 at = Flat(o->transform().position());
    const bool pickUp = o->tag == Tags::Drop || o->tag == Tags::Health;
    // Enemies are fought from a few units away; crates and health are driven over.
    if (o->GetComponent<EnemyTank>() || o->GetComponent<EnemyTurret>()) expect(at, o->name, 3, 0.3f);
    else if (pickUp) expect(at, o->name, 0.8f, 0.2f);
    if (auto* tank = o->GetComponent<AiTank>())
      for (auto& p : tank->patrolPoints)
        if (p) expect(Flat(p->position()), o->name + " patrol point " + p->gameObject().name, 1, 0.4f);
    if (auto* enemy = o->GetComponent<EnemyTank>(); enemy && enemy->isAttacker)
      for (auto& p : enemy->targetPoints)
        if (p) expect(Flat(p->position()), o->name + " route point " + p->gameObject().name, 1, 0.4f);
  }
  EXPECT_GT(checked, 3);
}

// A body of one layer driven north from the beach at the same speed for two seconds: where it ends.
float NorthAfterTwoSeconds(World& world, const char* layer, Vec2 from) {
  GameObject& o = world.CreateObject(layer);
  o.layer = world.content().NameToLayer(layer);
  o.transform().SetPosition({from.x, from.y, 0});
  auto& body = o.AddComponent<Rigidbody2D>();
  body.fixedRotation = true;
  o.AddComponent<CircleCollider2D>().radius = 0.45f;
  for (int i = 0; i < 100; ++i) {
    body.SetVelocity({0, 6});
    world.Frame(0.02f);
  }
  return o.transform().position().y;
}

TEST_F(GameFixture, SeaCastleWaterStopsTanksAndLetsShellsAndVehiclesOver) {
  Start("SeaCastle");
  world->Frame(0.02f);
  EXPECT_LT(NorthAfterTwoSeconds(*world, "Player", {12, 11}), 14.2f) << "a tank drives into the sea";
  EXPECT_LT(NorthAfterTwoSeconds(*world, "Enemy", {-12, 11}), 14.2f) << "an enemy tank drives into the sea";
  EXPECT_GT(NorthAfterTwoSeconds(*world, "Munition", {16, 11}), 20) << "a shell stops at the shore";
  EXPECT_GT(NorthAfterTwoSeconds(*world, "Effects", {20, 11}), 20) << "a flying vehicle stops at the shore";
  EXPECT_GT(NorthAfterTwoSeconds(*world, "Player", {0, 11}), 20) << "the bridge does not carry a tank across";
}

INSTANTIATE_TEST_SUITE_P(EveryMap, MapLayoutTest, ::testing::ValuesIn(Scenes::Maps),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace map_layout_test
}  // namespace zirh::test
