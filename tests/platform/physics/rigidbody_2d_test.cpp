// Rigid bodies: units of velocity and rotation, forces, moves, transform sync both ways, fast shells.
#include "platform/physics/rigidbody_2d.h"

#include "physics_fixture.h"

namespace zirh::test {

struct RigidbodyTest : PhysicsFixture {
  void SetUp() override {
    PhysicsFixture::SetUp();
    AddCommonTemplates(*this);
    Template("Free", R"({"components": [{"type": "Rigidbody2D", "mass": 2, "angularDrag": 0},
                                        {"type": "CircleCollider2D", "radius": 0.5}]})");
  }
};

TEST_F(RigidbodyTest, VelocityIsInMetresAndAngularVelocityInDegreesPerSecond) {
  struct Case {
    Vec2 velocity;
    float degreesPerSecond;
    Vec2 after1s;
    float rotationAfter1s;
  };
  const Case cases[] = {
      {{3, 4}, 0, {3, 4}, 0},
      {{0, 0}, 90, {0, 0}, 90},
      {{-1, 0}, -45, {-1, 0}, -45},
      {{0, 2}, 720, {0, 2}, 720},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "velocity " << c.velocity.x << "," << c.velocity.y << " spin " << c.degreesPerSecond);
    MakeWorld();
    GameObject& o = Spawn("Free", {0, 0});
    auto* rb = o.GetComponent<Rigidbody2D>();
    rb->SetVelocity(c.velocity);
    rb->SetAngularVelocity(c.degreesPerSecond);
    EXPECT_NEAR(rb->angularVelocity(), c.degreesPerSecond, 1e-3f);
    Steps(50);
    EXPECT_NEAR(o.transform().position().x, c.after1s.x, 1e-3f);
    EXPECT_NEAR(o.transform().position().y, c.after1s.y, 1e-3f);
    EXPECT_NEAR(o.transform().rotation(), c.rotationAfter1s, 0.01f);
    EXPECT_NEAR(rb->rotation(), c.rotationAfter1s, 0.01f);
    EXPECT_EQ(rb->velocity(), c.velocity);
  }
}

TEST_F(RigidbodyTest, ImpulseAndForceDivideByMassAndDragSlowsTheBody) {
  MakeWorld();
  auto* a = Spawn("Free", {0, 0}).GetComponent<Rigidbody2D>();
  a->AddForce({4, 0}, ForceMode2D::Impulse);  // mass 2: 2 m/s at once
  EXPECT_NEAR(a->velocity().x, 2, 1e-5f);
  auto* b = Spawn("Free", {0, 10}).GetComponent<Rigidbody2D>();
  b->AddForce({10, 0});  // for one step: 10 / 2 * 0.02 = 0.1 m/s
  auto* c = Spawn("Free", {0, 20}).GetComponent<Rigidbody2D>();
  c->linearDrag = 1;
  c->SetVelocity({1, 0});
  Steps(1);
  EXPECT_NEAR(b->velocity().x, 0.1f, 1e-5f);
  Steps(1);
  EXPECT_NEAR(b->velocity().x, 0.1f, 1e-5f);  // forces last one step
  EXPECT_NEAR(c->velocity().x, 1 / ((1 + h) * (1 + h)), 1e-5f);
}

TEST_F(RigidbodyTest, TransformsSyncBothWays) {
  Template("Tank", R"({"components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D"}],
                      "children": [{"name": "Barrel", "position": [0, 1]}]})");
  MakeWorld();
  GameObject& tank = Spawn("Tank", {1, 2}, {}, 90);
  auto* rb = tank.GetComponent<Rigidbody2D>();
  EXPECT_EQ(rb->position(), Vec2(1, 2));  // the body starts where the object was spawned
  EXPECT_NEAR(rb->rotation(), 90, 1e-4f);

  // Body to transform, after the step; the children follow their parent.
  rb->SetVelocity({0, 5});
  Steps(10);
  EXPECT_NEAR(tank.transform().position().y, 3, 1e-4f);
  Vec3 barrel = tank.transform().Find("Barrel")->position();
  EXPECT_NEAR(barrel.x, 0, 1e-4f);  // up (0, 1) turned 90 degrees counter-clockwise
  EXPECT_NEAR(barrel.y, 3, 1e-4f);

  // Transform to body, before the next step: a teleport keeps the velocity, and z survives.
  tank.transform().SetPositionAndRotation({-10, 0, 7}, 0);
  EXPECT_NEAR(rb->position().y, 3, 1e-4f);  // not before the step
  Steps(1);
  EXPECT_NEAR(rb->position().x, -10, 1e-4f);
  EXPECT_NEAR(rb->position().y, 0.1f, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 0, 1e-4f);
  EXPECT_EQ(tank.transform().position().z, 7);

  // Rigidbody2D's own teleport moves both at once.
  rb->SetPosition({4, 4});
  EXPECT_EQ(tank.transform().position(), Vec3(4, 4, 7));
  rb->SetRotation(-30);
  EXPECT_NEAR(tank.transform().rotation(), -30, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicMovePositionArrivesInOneStepAndPushesWhatIsInTheWay) {
  Template("Pusher", R"({"components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
                                        {"type": "CircleCollider2D", "radius": 0.5}, {"type": "ContactRecorder"}]})");
  MakeWorld();
  GameObject& pusher = Spawn("Pusher", {0, 0});
  GameObject& ball = Spawn("Ball", {1.5f, 0});
  auto* rb = pusher.GetComponent<Rigidbody2D>();
  for (int i = 1; i <= 10; ++i) {
    rb->MovePosition({0.1f * i, 0});
    rb->MoveRotation(9.0f * i);
    Steps(1);
    EXPECT_NEAR(pusher.transform().position().x, 0.1f * i, 1e-4f);
    EXPECT_NEAR(pusher.transform().rotation(), 9.0f * i, 1e-3f);
    EXPECT_EQ(rb->velocity(), Vec2(0, 0));  // the move's velocity lasts one step
  }
  EXPECT_EQ(CountOf("Pusher.collision(Ball)"), 1u);
  EXPECT_GT(ball.transform().position().x, 1.5f);
}

TEST_F(RigidbodyTest, SettingsWrittenAtRunTimeTakeEffectAtTheNextStep) {
  MakeWorld();
  auto* rb = Spawn("Free", {0, 0}).GetComponent<Rigidbody2D>();
  rb->SetVelocity({1, 0});
  rb->bodyType = RigidbodyType2D::Static;
  Steps(5);
  EXPECT_EQ(rb->position(), Vec2(0, 0));
  rb->bodyType = RigidbodyType2D::Dynamic;
  rb->mass = 4;
  Steps(1);
  rb->AddForce({4, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
  rb->fixedRotation = true;
  Steps(1);
  rb->AddTorque(5, ForceMode2D::Impulse);
  EXPECT_EQ(rb->angularVelocity(), 0);
  rb->fixedRotation = false;  // a change of the flag stops the turn: spun after it
  Steps(1);
  rb->linearDrag = 1;
  rb->angularDrag = 2;
  rb->SetVelocity({1, 0});
  rb->SetAngularVelocity(90);
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 1 / (1 + h), 1e-5f);
  EXPECT_NEAR(rb->angularVelocity(), 90 / (1 + 2 * h), 1e-3f);
}

// Box2D sweeps a moving body against static ones always, against moving ones only for bullets.
TEST_F(RigidbodyTest, BulletDoesNotTunnelAThinTarget) {
  Template("Shell", R"({"components": [{"type": "Rigidbody2D", "mass": 0.1},
                                       {"type": "CircleCollider2D", "radius": 0.05}, {"type": "ContactRecorder"}]})");
  Template("Target", R"({"components": [{"type": "Rigidbody2D", "mass": 100},
                                        {"type": "CircleCollider2D", "radius": 0.1}, {"type": "ContactRecorder"}]})");
  Template("StaticTarget", R"({"components": [{"type": "CircleCollider2D", "radius": 0.1}, {"type": "ContactRecorder"}]})");
  struct Case {
    const char* target;
    bool bullet;
    bool hits;
  };
  const Case cases[] = {
      {"Target", false, false},  // 1.8 m a step jumps over a 0.3 m overlap
      {"Target", true, true},
      {"StaticTarget", false, true},
      {"StaticTarget", true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target << (c.bullet ? " bullet" : ""));
    Events().clear();
    MakeWorld();
    GameObject& shell = Spawn("Shell", {0, 0});
    Spawn(c.target, {1.0f, 0}, "Target");
    auto* rb = shell.GetComponent<Rigidbody2D>();
    rb->bullet = c.bullet;
    rb->SetVelocity({90, 0});
    Steps(3);
    EXPECT_EQ(CountOf("Shell.collision(Target)"), c.hits ? 1u : 0u);
    EXPECT_EQ(CountOf("Target.collision(Shell)"), c.hits ? 1u : 0u);
    if (c.hits) EXPECT_LT(shell.transform().position().x, 1.0f);
    else EXPECT_GT(shell.transform().position().x, 5.0f);
  }
}

// Shells leave at 240 units a second, beyond Box2D's own cap of 2 metres a step (100 a second at
// one unit a metre): the world's scale lets them fly at full speed and still hit thin targets.
TEST_F(RigidbodyTest, ShellAt240UnitsASecondCoversItsStepAndHitsThinTargets) {
  Template("Shell", R"({"components": [{"type": "Rigidbody2D", "mass": 0.05, "bullet": true},
                                       {"type": "CircleCollider2D", "radius": 0.1}, {"type": "ContactRecorder"}]})");
  Template("Target", R"({"components": [{"type": "Rigidbody2D", "mass": 100},
                                        {"type": "CircleCollider2D", "radius": 0.1}, {"type": "ContactRecorder"}]})");
  Template("StaticTarget", R"({"components": [{"type": "CircleCollider2D", "radius": 0.05}, {"type": "ContactRecorder"}]})");
  MakeWorld();
  GameObject& free = Spawn("Shell", {0, 50}, "Free");
  free.GetComponent<Rigidbody2D>()->AddForce({0.05f * 240, 0}, ForceMode2D::Impulse);
  Steps(1);
  EXPECT_NEAR(free.transform().position().x, 4.8f, 1e-3f);
  Steps(1);
  EXPECT_NEAR(free.transform().position().x, 9.6f, 1e-3f);
  EXPECT_NEAR(free.GetComponent<Rigidbody2D>()->velocity().x, 240, 1e-2f);

  for (const char* target : {"Target", "StaticTarget"}) {
    SCOPED_TRACE(target);
    Events().clear();
    MakeWorld();
    GameObject& shell = Spawn("Shell", {0, 0});
    Spawn(target, {10.3f, 0}, "Target");  // between two step ends: 9.6 and 14.4
    shell.GetComponent<Rigidbody2D>()->SetVelocity({240, 0});
    Steps(4);
    EXPECT_EQ(CountOf("Shell.collision(Target)"), 1u);
    EXPECT_LT(shell.transform().position().x, 10.3f);
  }
}

// A piercing shell is a fast trigger: it hears of every collider its path crossed, once.
TEST_F(RigidbodyTest, FastTriggerHearsWhatItsPathCrossed) {
  Template("Piercer", R"({"components": [{"type": "Rigidbody2D", "mass": 0.05, "bullet": true},
                                         {"type": "CircleCollider2D", "radius": 0.15, "isTrigger": true},
                                         {"type": "ContactRecorder"}]})");
  Template("Thin", R"({"components": [{"type": "Rigidbody2D", "mass": 100},
                                      {"type": "CircleCollider2D", "radius": 0.1}, {"type": "ContactRecorder"}]})");
  MakeWorld();
  GameObject& piercer = Spawn("Piercer", {0, 0});
  Spawn("Thin", {7.0f, 0}, "A");
  Spawn("Thin", {12.0f, 0.2f}, "B");
  Spawn("Thin", {12.0f, 1.0f}, "Aside");  // 1 unit off the path: never touched
  piercer.GetComponent<Rigidbody2D>()->SetVelocity({240, 0});
  Steps(5);
  EXPECT_GT(piercer.transform().position().x, 20);
  EXPECT_EQ(Texts("Piercer."), (std::vector<std::string>{"Piercer.enter(A)", "Piercer.exit(A)", "Piercer.enter(B)",
                                                         "Piercer.exit(B)"}));
  EXPECT_EQ(CountOf("A.enter(Piercer)"), 1u);
  EXPECT_EQ(CountOf("Aside.enter(Piercer)"), 0u);
}

TEST_F(RigidbodyTest, BodyLeavesTheWorldWithItsObjectAndPausesWhileInactive) {
  MakeWorld();
  GameObject& o = Spawn("Free", {0, 0});
  Spawn("Post", {0, 3}, "Wall");
  EXPECT_EQ(physics().bodyCount(), 2u);
  o.SetActive(false);
  o.GetComponent<Rigidbody2D>()->SetVelocity({0, 10});
  Steps(10);
  EXPECT_EQ(o.transform().position(), Vec3(0, 0, 0));
  EXPECT_EQ(physics().OverlapCircleAll({0, 0}, 0.1f).size(), 0u);
  o.SetActive(true);
  o.transform().SetPosition({0, -1, 0});  // moved while away: pushed when it comes back
  Steps(1);
  EXPECT_NEAR(o.transform().position().y, -0.8f, 1e-4f);
  world->Destroy(o);
  Steps(1);
  EXPECT_EQ(physics().bodyCount(), 1u);
}

}  // namespace zirh::test
