// The physics stress bench: tanks driving and bouncing inside a ring of wall posts, run through
// World::Frame (components, transform sync, notifications) beside a bare b2World stepping the
// same bodies, printed as a ratio, with the peak memory. With --trigger-radius each tank also
// carries a sensing circle, as the turrets' range triggers do.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <CLI/CLI.hpp>
#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/physics_impl.h"
#include "platform/physics/collision_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/content.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh::bench {

// Both sides advance by this much per frame: the raw scene passes it to Box2D's Step, and main
// passes it to World::Frame.
constexpr float kStep = FrameClock::kFixedStep;
// The tank and post radii are written out again as 0.5 and 1 in the JSON templates of
// MakeWorldScene; change them in both places or the two sides simulate different bodies.
constexpr float kTankRadius = 0.5f;
constexpr float kPostRadius = 1.0f;
constexpr float kSpeed = 4.0f;

// Drives at a constant speed along wherever the last bounce sent it.
class BenchTank : public Component {
  ZIRH_COMPONENT(BenchTank)
 public:
  // One count shared by the whole class. main sets it back to zero after the warm-up, so the
  // printed figure covers the measured frames alone.
  static inline long collisions = 0;
  void FixedUpdate() override {
    // Looked up on the first step and kept; the Tank template puts a Rigidbody2D on the same
    // object.
    if (!rb) rb = GetComponent<Rigidbody2D>();
    Vec2 v = rb->velocity();
    float len = v.Length();
    // A velocity of (3, 0) is scaled by 4/3 to (4, 0). At a length near zero the division would
    // blow up and there is no heading to keep, so the tank sets off along +x.
    rb->SetVelocity(len > 1e-3f ? v * (kSpeed / len) : Vec2{kSpeed, 0});
  }
  void OnCollisionEnter(const Collision2D&) override { ++collisions; }

 private:
  Rigidbody2D* rb = nullptr;
};
void BenchTank::Describe(TypeBuilder<BenchTank>&) {}
// The Tank template in MakeWorldScene asks for this component by the name "BenchTank", so the two
// must agree.
ZIRH_REGISTER_COMPONENT(BenchTank, Component)

struct Layout {
  std::vector<b2Vec2> posts;
  // Parallel lists: index i is the same tank in both, in world units rather than metres.
  std::vector<b2Vec2> tanks, velocities;
  float triggerRadius = 0;  // 0: no trigger
};

// A square ring of posts with the tanks on a jittered grid inside, heading every way.
Layout MakeLayout(int tankCount, uint32_t seed, float spacing, float triggerRadius) {
  Layout l;
  l.triggerRadius = triggerRadius;
  // 500 tanks give side 23 (the root is 22.4, rounded up). At spacing 2.5, half is 23 * 2.5 / 2 +
  // 2 = 30.75, while the outermost tank centre lies at most 27.5 + 0.5 = 28 out, clear of the
  // posts.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(tankCount))));
  const float half = side * spacing * 0.5f + 2.0f;
  // Posts of radius 1 set 1.5 apart overlap, so a tank cannot slip out between them. With half at
  // 30.75 the loop runs 42 times and makes 168 posts.
  for (float p = -half; p <= half; p += 1.5f * kPostRadius) {
    l.posts.push_back({p, -half});
    l.posts.push_back({p, half});
    l.posts.push_back({-half, p});
    l.posts.push_back({half, p});
  }
  // The layout follows from the seed and the order of the draws: x, y, then angle for each tank.
  // Reordering them gives another scene, with timings that no longer compare to earlier runs.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-0.5f, 0.5f), angle(0, 2 * b2_pi);
  for (int i = 0; i < tankCount; ++i) {
    // The remainder picks the column and the integer division below picks the row, both shifted to
    // centre the grid on the origin: with side 23, column 0 lands at -27.5 and column 22 at 27.5
    // before the jitter.
    float x = (i % side - side * 0.5f + 0.5f) * spacing + jitter(rng);
    float y = (i / side - side * 0.5f + 0.5f) * spacing + jitter(rng);
    float a = angle(rng);
    l.tanks.push_back({x, y});
    l.velocities.push_back({kSpeed * std::cos(a), kSpeed * std::sin(a)});
  }
  return l;
}

// The baseline: Box2D alone with the same bodies, the same settings and the same driving rule,
// in the metres the world hands Box2D (Box2D's margins and slops are absolute lengths, so other
// sizes would make other contacts).
class RawScene {
 public:
  explicit RawScene(const Layout& l) : world_(b2Vec2(0, 0)) {
    for (auto& p : l.posts) {
      b2BodyDef def;
      def.position = Metres(p);
      b2Body* b = world_.CreateBody(&def);
      Circle(b, kPostRadius * kM, 1);
    }
    const float r = kTankRadius * kM;
    for (size_t i = 0; i < l.tanks.size(); ++i) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position = Metres(l.tanks[i]);
      // Matches "fixedRotation" in the Tank template, so neither side solves for spin.
      def.fixedRotation = true;
      def.angularDamping = 0.05f;
      def.linearVelocity = Metres(l.velocities[i]);
      b2Body* b = world_.CreateBody(&def);
      Circle(b, r, 1 / (b2_pi * r * r));  // mass 1, as Rigidbody2D's default
      if (l.triggerRadius > 0) Sensor(b, l.triggerRadius * kM);
      tanks_.push_back(b);
    }
  }
  // Applies the rule of BenchTank::FixedUpdate before stepping, with the speed converted to
  // metres. The two must change together, or the ratio compares different motion.
  void Step() {
    for (b2Body* b : tanks_) {
      b2Vec2 v = b->GetLinearVelocity();
      float len = v.Length();
      b->SetLinearVelocity(len > 1e-3f ? (kSpeed * kM / len) * v : b2Vec2(kSpeed * kM, 0));
    }
    world_.Step(kStep, 8, 3);
  }
  // Box2D also counts pairs whose bounding boxes overlap without the shapes touching, so this can
  // exceed the number of real touches.
  int32 contacts() const { return world_.GetContactCount(); }

 private:
  static constexpr float kM = detail::kMetresPerUnit;
  static b2Vec2 Metres(const b2Vec2& v) { return kM * v; }
  static void Circle(b2Body* b, float r, float density) {
    b2CircleShape c;
    c.m_radius = r;
    b2FixtureDef f;
    // CreateFixture clones the shape, so pointing at a local is enough.
    f.shape = &c;
    f.density = density;
    f.friction = 0.4f;
    f.restitution = 1;
    b->CreateFixture(&f);
  }
  static void Sensor(b2Body* b, float r) {
    b2CircleShape c;
    c.m_radius = r;
    b2FixtureDef f;
    f.shape = &c;
    // No density, so the sensor adds nothing to the tank's mass of 1.
    f.density = 0;
    f.isSensor = true;
    b->CreateFixture(&f);
  }
  // Owns the bodies that tanks_ points to; the pointers are good only as long as this world lives.
  b2World world_;
  std::vector<b2Body*> tanks_;
};

// The same scene as game objects: tank templates with a body, a collider and the driving component.
std::unique_ptr<World> MakeWorldScene(const Layout& l) {
  auto content = std::make_shared<Content>();
  // No Rigidbody2D here, as the raw posts are left at Box2D's default static type.
  content->AddTemplate("Post", nlohmann::json::parse(R"({"components": [{"type": "CircleCollider2D", "radius": 1, "bounciness": 1}]})"));
  auto tank = nlohmann::json::parse(R"({"components": [
      {"type": "Rigidbody2D", "fixedRotation": true},
      {"type": "CircleCollider2D", "radius": 0.5, "bounciness": 1}, {"type": "BenchTank"}]})");
  if (l.triggerRadius > 0)
    tank["components"].push_back({{"type", "CircleCollider2D"}, {"radius", l.triggerRadius}, {"isTrigger", true}});
  content->AddTemplate("Tank", tank);
  auto world = std::make_unique<World>(content, 1, "bench");
  for (auto& p : l.posts) world->Instantiate("Post", Vec3(p.x, p.y, 0));
  for (size_t i = 0; i < l.tanks.size(); ++i) {
    GameObject* t = world->Instantiate("Tank", Vec3(l.tanks[i].x, l.tanks[i].y, 0));
    // Takes world units, where RawScene converts the same velocity to metres itself.
    t->GetComponent<Rigidbody2D>()->SetVelocity({l.velocities[i].x, l.velocities[i].y});
  }
  return world;
}

// This is a high-water mark that never falls, so the difference between two calls is the growth in
// between, and is zero if the new memory fitted under an earlier peak.
double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

template <class F> double Seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace zirh::bench

int main(int argc, char** argv) {
  using namespace zirh::bench;
  CLI::App app{"physics_bench: tanks through World::Frame beside raw Box2D stepping the same bodies"};
  int tanks = 500, frames = 1500, blocks = 10;
  uint32_t seed = 7;
  float spacing = 2.5f, triggerRadius = 0;
  app.add_option("--tanks", tanks, "moving tanks")->check(CLI::Range(1, 100000));
  app.add_option("--frames", frames, "measured frames of one 0.02 s step, for each side")->check(CLI::Range(10, 10000000));
  app.add_option("--blocks", blocks, "alternating blocks the frames are split into")->check(CLI::Range(1, 1000));
  app.add_option("--seed", seed, "layout seed");
  app.add_option("--spacing", spacing, "grid spacing of the tanks")->check(CLI::Range(1.2f, 1000.0f));
  app.add_option("--trigger-radius", triggerRadius, "a trigger circle of this radius on every tank; 0 for none")
      ->check(CLI::Range(0.0f, 1000.0f));
  // Returns from main here on --help or a value outside its range, before any scene is built.
  CLI11_PARSE(app, argc, argv);

#ifndef NDEBUG
  std::printf("warning: an unoptimised build; configure with -DCMAKE_BUILD_TYPE=Release for figures that mean something\n");
#endif
  const Layout layout = MakeLayout(tanks, seed, spacing, triggerRadius);
  // The order matters: each reading is taken right after one more scene is built, and the report
  // subtracts neighbouring readings to tell the scenes apart.
  const double baseMb = PeakMegabytes();
  RawScene raw(layout);
  const double rawMb = PeakMegabytes();
  auto world = MakeWorldScene(layout);
  world->log().echo = true;
  const double worldMb = PeakMegabytes();

  // Warm up both (caches, the contact pool), then alternate blocks so drift hits both alike.
  for (int i = 0; i < 50; ++i) {
    raw.Step();
    world->Frame(kStep);
  }
  BenchTank::collisions = 0;
  double rawSeconds = 0, worldSeconds = 0;
  // 1505 frames in 10 blocks give 150 a block, so 1500 are measured; 10 frames in 1000 blocks
  // still run one each, so 1000 are.
  const int perBlock = std::max(1, frames / blocks);
  for (int b = 0; b < blocks; ++b) {
    rawSeconds += Seconds([&] {
      for (int i = 0; i < perBlock; ++i) raw.Step();
    });
    worldSeconds += Seconds([&] {
      for (int i = 0; i < perBlock; ++i) world->Frame(kStep);
    });
  }
  // Averages divide by the frames really run, which can differ from --frames.
  const int measured = perBlock * blocks;
  const double rawMs = rawSeconds * 1000 / measured, worldMs = worldSeconds * 1000 / measured;
  auto& physics = zirh::PhysicsWorld::Of(*world);
  std::printf("physics bench: %d tanks %.1f apart, triggers of radius %.1f, %zu wall posts, %d frames of one %.2f s step each side\n",
              tanks, spacing, triggerRadius, layout.posts.size(), measured, kStep);
  std::printf("  raw Box2D step        %8.3f ms   (%d contacts at the end)\n", rawMs, raw.contacts());
  std::printf("  World::Frame          %8.3f ms   (%zu bodies; %ld collision enters dispatched)\n", worldMs,
              physics.bodyCount(), BenchTank::collisions);
  std::printf("  ratio                 %8.2f      (aim: under 2, and the frame well under 2 ms)\n", worldMs / rawMs);
  std::printf("  peak memory           %8.1f MB   (raw scene %.1f MB, world scene %.1f MB over it)\n", PeakMegabytes(),
              rawMb - baseMb, worldMb - rawMb);
  // The aims are only printed; a poor ratio does not change the exit status.
  return 0;
}
