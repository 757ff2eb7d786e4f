// Colliders: joining the nearest body up the parents, run-time radius, scale, enabled and active states.
#include "platform/physics/circle_collider_2d.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "physics_fixture.h"

namespace zirh::test {

struct ColliderTest : PhysicsFixture {
  void SetUp() override {
    PhysicsFixture::SetUp();
    AddCommonTemplates(*this);
    // A tank whose turret child carries its own collider, two levels down.
    Template("Tank", R"({"components": [{"type": "Rigidbody2D", "angularDrag": 0}, {"type": "CircleCollider2D", "radius": 0.5},
                                        {"type": "ContactRecorder"}],
                         "children": [{"name": "Mount", "position": [0, 1],
                                       "children": [{"name": "Turret", "rotation": 90, "components": [
                                         {"type": "CircleCollider2D", "radius": 0.25, "offset": [1, 0]},
                                         {"type": "ContactRecorder"}]}]}]})");
  }
  static std::vector<std::string> Names(const std::vector<Collider2D*>& found) {
    std::vector<std::string> out;
    for (auto* c : found) out.push_back(c->gameObject().name);
    return out;
  }
  bool FoundAt(Vec2 at, const std::string& name) {
    const std::vector<std::string> found = Names(physics().OverlapCircleAll(at, 0.01f));
    return std::find(found.begin(), found.end(), name) != found.end();
  }
  static CircleCollider2D& Circle(GameObject& o) { return *o.GetComponent<CircleCollider2D>(); }
  static GameObject& Turret(GameObject& tank) { return tank.transform().Find("Mount/Turret")->gameObject(); }
};

TEST_F(ColliderTest, ChildColliderJoinsTheNearestBodyUpItsParents) {
  MakeWorld();
  GameObject& tank = Spawn("Tank", {0, 0});
  GameObject& turret = tank.transform().Find("Mount/Turret")->gameObject();
  auto* rb = tank.GetComponent<Rigidbody2D>();
  EXPECT_EQ(physics().bodyCount(), 1u);
  EXPECT_EQ(turret.GetComponent<CircleCollider2D>()->attachedRigidbody(), rb);
  // The offset (1, 0) turned by the turret's 90 degrees, above the mount: (0, 2).
  EXPECT_EQ(Names(physics().OverlapCircleAll({0, 2}, 0.1f)), std::vector<std::string>{"Turret"});

  // The body turns (about its centre of mass, which the turret shifts) and carries the child's
  // collider along: it stays at the child's offset.
  auto turretCentre = [&] { return turret.transform().TransformPoint({1, 0, 0}).xy(); };
  rb->SetAngularVelocity(90);
  Steps(50);
  EXPECT_NEAR(tank.transform().rotation(), 90, 0.01f);
  EXPECT_GT(Distance(turretCentre(), {0, 2}), 1);
  EXPECT_EQ(Names(physics().OverlapCircleAll(turretCentre(), 0.1f)), std::vector<std::string>{"Turret"});

  // The child's own transform turning within the body moves its collider too.
  rb->SetAngularVelocity(0);
  turret.transform().SetLocalRotation(180);
  const Vec2 moved = turretCentre();
  Steps(1);
  EXPECT_EQ(Names(physics().OverlapCircleAll(moved, 0.1f)), std::vector<std::string>{"Turret"});
}

TEST_F(ColliderTest, ContactWithAChildColliderTellsTheChildAndTheBody) {
  MakeWorld();
  Spawn("Tank", {0, 0});
  GameObject& ball = Spawn("Ball", {0, 5});
  ball.GetComponent<Rigidbody2D>()->SetVelocity({0, -10});
  Steps(30);
  EXPECT_EQ(CountOf("Ball.collision(Turret)"), 1u);
  EXPECT_EQ(CountOf("Turret.collision(Ball)"), 1u);
  EXPECT_EQ(CountOf("Tank.collision(Ball)"), 1u);  // the body's object hears of its child's contact
  for (auto& e : Events())
    if (e.text == "Tank.collision(Ball)") {
      EXPECT_EQ(e.collision.ownCollider->gameObject().name, "Turret");
    }
}

TEST_F(ColliderTest, RadiusChangesAtRunTime) {
  MakeWorld();
  GameObject& zone = Spawn("Zone", {0, 0});
  Spawn("Ball", {3, 0});
  auto* circle = zone.GetComponent<CircleCollider2D>();
  Steps(2);
  EXPECT_EQ(CountOf("Zone.enter(Ball)"), 0u);

  // SetRadius: queries see it at once; the ball now inside enters at the next step.
  circle->SetRadius(3);
  EXPECT_EQ(Names(physics().OverlapCircleAll({2.9f, 0}, 0.01f)), (std::vector<std::string>{"Zone", "Ball"}));
  Steps(2);
  EXPECT_EQ(CountOf("Zone.enter(Ball)"), 1u);

  // Growing further keeps the pair: no exit and enter again.
  circle->radius = 4;
  Steps(2);
  EXPECT_EQ(CountOf("Zone.enter(Ball)"), 1u);
  EXPECT_EQ(CountOf("Zone.exit(Ball)"), 0u);

  // Writing the field: in effect at the next step.
  circle->radius = 1;
  EXPECT_EQ(Names(physics().OverlapCircleAll({3.8f, 0}, 0.01f)), std::vector<std::string>{"Zone"});
  Steps(2);
  EXPECT_EQ(CountOf("Zone.exit(Ball)"), 1u);
  EXPECT_TRUE(physics().OverlapCircleAll({1.5f, 0}, 0.01f).empty());
}

TEST_F(ColliderTest, RadiusScalesWithTheObject) {
  Template("Big", R"({"scale": [2, 3], "components": [{"type": "CircleCollider2D", "radius": 0.5, "offset": [1, 0]}]})");
  MakeWorld();
  Spawn("Big", {0, 0});
  // Centre at the offset scaled, (2, 0); radius 0.5 times the larger scale, 1.5.
  EXPECT_EQ(physics().OverlapCircleAll({3.4f, 0}, 0.01f).size(), 1u);
  EXPECT_TRUE(physics().OverlapCircleAll({3.6f, 0}, 0.01f).empty());
}

TEST_F(ColliderTest, InactiveOrDisabledCollidersDoNotCollide) {
  enum class Off { Component, Object, Parent };
  for (Off off : {Off::Component, Off::Object, Off::Parent}) {
    SCOPED_TRACE(static_cast<int>(off));
    Events().clear();
    MakeWorld();
    GameObject& holder = world->CreateObject("Holder");
    GameObject& wall = Spawn("Post", {2, 0}, "Wall");
    wall.transform().SetParent(&holder.transform());
    GameObject& ball = Spawn("Ball", {0, 0});
    if (off == Off::Component) wall.GetComponent<CircleCollider2D>()->SetEnabled(false);
    if (off == Off::Object) wall.SetActive(false);
    if (off == Off::Parent) holder.SetActive(false);
    EXPECT_TRUE(physics().OverlapCircleAll({2, 0}, 0.1f).empty());
    ball.GetComponent<Rigidbody2D>()->SetVelocity({10, 0});
    Steps(20);
    EXPECT_EQ(CountOf("Ball.collision(Wall)"), 0u);
    EXPECT_GT(ball.transform().position().x, 3);

    // Switched back on, it collides again.
    wall.GetComponent<CircleCollider2D>()->SetEnabled(true);
    wall.SetActive(true);
    holder.SetActive(true);
    EXPECT_EQ(physics().OverlapCircleAll({2, 0}, 0.1f).size(), 1u);
    ball.GetComponent<Rigidbody2D>()->SetVelocity({-10, 0});
    Steps(20);
    EXPECT_EQ(CountOf("Ball.collision(Wall)"), 1u);
  }
}

TEST_F(ColliderTest, CollidersMoveToABodyAddedOrReachedLater) {
  MakeWorld();
  GameObject& post = Spawn("Post", {0, 0});
  EXPECT_EQ(post.GetComponent<CircleCollider2D>()->attachedRigidbody(), nullptr);
  EXPECT_EQ(physics().bodyCount(), 1u);  // its own static body

  // A body added to the object takes its collider over.
  auto& rb = post.AddComponent<Rigidbody2D>();
  EXPECT_EQ(post.GetComponent<CircleCollider2D>()->attachedRigidbody(), &rb);
  EXPECT_EQ(physics().bodyCount(), 1u);

  // A lone collider re-parented under a body joins it at the next step.
  GameObject& wall = Spawn("Post", {0, 2}, "Wall");
  wall.transform().SetParent(&post.transform());
  Steps(1);
  EXPECT_EQ(wall.GetComponent<CircleCollider2D>()->attachedRigidbody(), &rb);
  EXPECT_EQ(physics().bodyCount(), 1u);
  rb.SetVelocity({1, 0});
  Steps(50);
  EXPECT_EQ(Names(physics().OverlapCircleAll({1, 2}, 0.1f)), std::vector<std::string>{"Wall"});
}

TEST_F(ColliderTest, TriggerFlagChangedAtRunTimeTurnsAContactIntoATriggerPair) {
  MakeWorld();
  GameObject& post = Spawn("Post", {0, 0});
  Spawn("Ball", {0.8f, 0});
  post.GetComponent<CircleCollider2D>()->isTrigger = true;
  Steps(2);
  EXPECT_EQ(CountOf("Post.enter(Ball)"), 1u);
  EXPECT_EQ(CountOf("Post.stay(Ball)"), 2u);
}

// Each setting of a collider written once it is in the world, and each change of its object that
// alters its circle, on the body's own object and below it: the circle is refitted at the next step.
TEST_F(ColliderTest, WrittenShapeAndChangedTransformsRefitTheCircleAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(GameObject& tank)> change;
    Vec2 probe;  // inside the refitted circle, outside the old one
    const char* found;
  };
  const Case cases[] = {
      {"radius written", [](GameObject& t) { Circle(t).radius = 1.5f; }, {1.2f, 0}, "Tank"},
      {"offset written", [](GameObject& t) { Circle(t).offset = Vec2{-2, 0}; }, {-2, 0}, "Tank"},
      {"object scaled", [](GameObject& t) { t.transform().SetLocalScale({3, 3, 1}); }, {1.2f, 0}, "Tank"},
      {"object turned and scaled in one frame",
       [](GameObject& t) {
         t.transform().SetRotation(30);
         t.transform().SetLocalScale({1, 3, 1});
       },
       {0, -1.2f}, "Tank"},
      {"child moved in its parent", [](GameObject& t) { t.transform().Find("Mount")->SetLocalPosition({0, -3, 0}); }, {0, -2}, "Turret"},
      {"child scaled", [](GameObject& t) { Turret(t).transform().SetLocalScale({4, 4, 1}); }, {0, 5.9f}, "Turret"},
      {"child's radius written", [](GameObject& t) { Circle(Turret(t)).radius = 1; }, {0, 2.9f}, "Turret"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld();
    GameObject& tank = Spawn("Tank", {0, 0}, "Tank");
    // Turned by its transform every step, as the AI turns its tanks.
    for (int i = 1; i <= 3; ++i) {
      tank.transform().SetRotation(0.001f * i);
      Steps(1);
    }
    ASSERT_FALSE(FoundAt(c.probe, c.found));
    c.change(tank);
    Steps(1);
    EXPECT_TRUE(FoundAt(c.probe, c.found));
  }

  // Written and switched off before the step: nothing is left to refit once it is gone.
  MakeWorld();
  GameObject& tank = Spawn("Tank", {0, 0}, "Tank");
  Circle(tank).radius = 2;
  Circle(tank).SetEnabled(false);
  Steps(1);
  EXPECT_FALSE(FoundAt({1.5f, 0}, "Tank"));
}

// The trigger flag and the layer of a body's collider, changed once it is in the world.
TEST_F(ColliderTest, TriggerFlagAndLayerOfABodysColliderTakeEffectAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(ColliderTest& t, GameObject& tank)> change;
    const char* heard;
    const char* silent;
  };
  const Case cases[] = {
      {"its layer changed to one the zone meets", [](ColliderTest&, GameObject& t) { t.layer = 0; }, "Hidden.enter(Tank)", nullptr},
      {"made a trigger, a post built over it",
       [](ColliderTest& f, GameObject& t) {
         Circle(t).isTrigger = true;
         f.Spawn("Post", {0.6f, 0}, "Post");
       },
       "Tank.enter(Post)", "Tank.collision(Post)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Events().clear();
    MakeWorld();
    physics().IgnoreLayerCollision(8, 9);
    GameObject& tank = Spawn("Tank", {0, 0}, "Tank");
    tank.layer = 8;
    Spawn("Zone", {0, 0}, "Hidden").layer = 9;
    Steps(3);
    ASSERT_EQ(CountOf("Hidden.enter(Tank)"), 0u);
    c.change(*this, tank);
    Steps(2);
    EXPECT_EQ(CountOf(c.heard), 1u);
    if (c.silent) {
      EXPECT_EQ(CountOf(c.silent), 0u);
    }
  }
}

// Friction and bounciness written on a ball in the world: a glancing hit on a post spins it only
// with friction, and it comes off the post only when bouncy.
TEST_F(ColliderTest, WrittenFrictionAndBouncinessShapeTheNextContact) {
  struct Case {
    float friction, bounciness;
    bool spins, bounces;
  };
  const Case cases[] = {{0.4f, 0, true, false}, {0, 0, false, false}, {0.4f, 1, true, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "friction " << c.friction << " bounciness " << c.bounciness);
    Events().clear();
    MakeWorld();
    Spawn("Post", {0, 0}, "Post");
    GameObject& ball = Spawn("Ball", {-3, 0.5f}, "Ball");
    Steps(1);
    Circle(ball).friction = c.friction;
    Circle(ball).bounciness = c.bounciness;
    auto* rb = ball.GetComponent<Rigidbody2D>();
    rb->SetVelocity({10, 0});
    ASSERT_TRUE(StepUntil("Ball.collision(Post)"));
    Steps(1);
    EXPECT_EQ(std::fabs(rb->angularVelocity()) > 1, c.spins) << rb->angularVelocity();
    EXPECT_EQ(rb->velocity().x < -1, c.bounces) << rb->velocity().x;
  }
}

}  // namespace zirh::test
