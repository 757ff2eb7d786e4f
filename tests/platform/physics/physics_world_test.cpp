// The physics step's notifications, trigger pairs, layer filtering, and the overlap and ray queries.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "physics_fixture.h"
#include "platform/scene/type_builder.h"

namespace zirh::test {

void ContactRecorder::Describe(TypeBuilder<ContactRecorder>& t) { t.Field("spawnOnCollision", &ContactRecorder::spawnOnCollision); }
ZIRH_REGISTER_COMPONENT(ContactRecorder, Component)

struct PhysicsWorldTest : PhysicsFixture {
  void SetUp() override {
    PhysicsFixture::SetUp();
    AddCommonTemplates(*this);
  }
};

TEST_F(PhysicsWorldTest, CollisionEnterReachesBothSidesAfterTheStep) {
  Template("Ball", R"({"components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5},
                                      {"type": "ContactRecorder", "spawnOnCollision": "Ball"}]})");
  MakeWorld();
  GameObject& ball = Spawn("Ball", {0, 0}, "Shell");
  Spawn("Post", {3, 0}, "Wall");
  ball.GetComponent<Rigidbody2D>()->SetVelocity({10, 0});

  ASSERT_TRUE(StepUntil("Wall.collision(Shell)"));
  EXPECT_EQ(CountOf("Shell.collision(Wall)"), 1u);
  EXPECT_EQ(CountOf("Wall.collision(Shell)"), 1u);
  for (auto& e : Events()) EXPECT_FALSE(e.duringStep) << e.text;

  const Collision2D& toShell = Events()[0].text == "Shell.collision(Wall)" ? Events()[0].collision : Events()[1].collision;
  EXPECT_EQ(toShell.gameObject().name, "Wall");
  EXPECT_EQ(toShell.rigidbody, nullptr);  // the wall sits on a static body of its own
  EXPECT_EQ(toShell.ownRigidbody, ball.GetComponent<Rigidbody2D>());
  EXPECT_NEAR(toShell.point.x, 2.5f, 0.05f);
  EXPECT_NEAR(toShell.normal.x, -1, 1e-3f);       // from the wall toward the shell
  EXPECT_NEAR(toShell.relativeVelocity.x, -10, 0.1f);  // the wall's velocity minus the shell's, before impact

  // The shell's handler spawned a ball with a body: allowed, as it does not run inside the step.
  EXPECT_EQ(physics().bodyCount(), 3u);
  EXPECT_EQ(world->Find("Ball")->GetComponent<Rigidbody2D>()->position(), Vec2(0, 50));
}

// Box2D alone leaves circles with one centre one on the other for good (their contact has no
// direction): three balls made at one point, and a ball made on a post, come apart.
TEST_F(PhysicsWorldTest, BodiesMadeAtOnePointComeApart) {
  MakeWorld();
  std::vector<GameObject*> balls;
  for (const char* name : {"A", "B", "C"}) balls.push_back(&Spawn("Ball", {2, 3}, name));
  GameObject& onPost = Spawn("Ball", {-4, 0}, "OnPost");
  Spawn("Post", {-4, 0}, "Post");
  Steps(50);
  auto at = [](GameObject* o) { return o->transform().position().xy(); };
  for (size_t i = 0; i < balls.size(); ++i)
    for (size_t j = i + 1; j < balls.size(); ++j)
      EXPECT_GT(Distance(at(balls[i]), at(balls[j])), 0.9f) << balls[i]->name << " and " << balls[j]->name;
  EXPECT_GT(Distance(at(&onPost), Vec2(-4, 0)), 0.9f) << "pushed off the post";
  EXPECT_EQ(world->Find("Post")->transform().position().xy(), Vec2(-4, 0)) << "the post stays";
}

TEST_F(PhysicsWorldTest, TriggerEnterStayExitComeInOrderOncePerStep) {
  MakeWorld();
  Spawn("Zone", {0, 0});
  GameObject& ball = Spawn("Ball", {-3, 0});
  ball.GetComponent<Rigidbody2D>()->SetVelocity({5, 0});  // through the zone in about 0.6 s
  Steps(100);

  for (const std::string side : {"Zone.", "Ball."}) {
    const std::string other = side == "Zone." ? "Ball" : "Zone";
    std::vector<ContactEvent> mine;
    for (auto& e : Events())
      if (e.text.rfind(side, 0) == 0) mine.push_back(e);
    ASSERT_GE(mine.size(), 3u) << side;
    EXPECT_EQ(mine.front().text, side + "enter(" + other + ")");
    EXPECT_EQ(mine.back().text, side + "exit(" + other + ")");
    EXPECT_EQ(CountOf(side + "enter(" + other + ")"), 1u);
    EXPECT_EQ(CountOf(side + "exit(" + other + ")"), 1u);
    // One stay in every step from the entering one until the one before the exit.
    const int64_t enterFrame = mine.front().frame, exitFrame = mine.back().frame;
    EXPECT_EQ(static_cast<int64_t>(CountOf(side + "stay(" + other + ")")), exitFrame - enterFrame) << side;
    EXPECT_EQ(mine[1].text, side + "stay(" + other + ")");
    EXPECT_EQ(mine[1].frame, enterFrame);  // the entering step has its stay too
    // Touching for 3 m (2 radii, 1 + 0.5, each way) at 5 m/s: about 30 steps.
    EXPECT_NEAR(static_cast<double>(exitFrame - enterFrame), 30, 2);
  }
  EXPECT_EQ(physics().touchingTriggerPairs(), 0u);
}

TEST_F(PhysicsWorldTest, BodyAtRestInATriggerKeepsGettingStays) {
  MakeWorld();
  GameObject& zone = Spawn("Zone", {0, 0});
  Spawn("Ball", {0.2f, 0});  // never moves: Box2D would put it to sleep after half a second
  Steps(200);
  EXPECT_EQ(CountOf("Zone.enter(Ball)"), 1u);
  EXPECT_EQ(CountOf("Zone.stay(Ball)"), 200u);  // spawned overlapping: the pair begins in the first step
  EXPECT_EQ(CountOf("Ball.stay(Zone)"), 200u);
  EXPECT_EQ(CountOf("Zone.exit(Ball)"), 0u);

  // A trigger moved off and back onto the resting body: a sleeping body would notice neither.
  zone.transform().SetPosition({5, 0, 0});
  Steps(2);
  EXPECT_EQ(CountOf("Ball.exit(Zone)"), 1u);
  Steps(100);
  zone.transform().SetPosition({0, 0, 0});
  Steps(2);
  EXPECT_EQ(CountOf("Ball.enter(Zone)"), 2u);
}

// Box2D leaves a sleeping body out of the pair updates against static colliders: each change that
// concerns such a pair, made while the ball sleeps, must still be heard as it is for a body awake.
TEST_F(PhysicsWorldTest, SleepingBodyWakesForWhateverChangesItsPairs) {
  Template("Sleeper", R"({"layer": 8, "components": [{"type": "Rigidbody2D", "linearDrag": 4},
                          {"type": "CircleCollider2D", "radius": 0.5}, {"type": "ContactRecorder"}]})");
  using Fixture = PhysicsWorldTest;
  auto far = [](Fixture& t) -> CircleCollider2D& { return *t.world->Find("Far")->GetComponent<CircleCollider2D>(); };
  auto body = [](GameObject& o) -> Rigidbody2D& { return *o.GetComponent<Rigidbody2D>(); };
  struct Case {
    const char* name;
    std::function<void(Fixture&, GameObject& ball)> change;
    const char* heard;  // within two steps of the change
  };
  const Case cases[] = {
      {"a zone built over it", [](Fixture& t, GameObject&) { t.Spawn("Zone", {0.5f, 0}); }, "Ball.enter(Zone)"},
      {"a wall built over it", [](Fixture& t, GameObject&) { t.Spawn("Post", {0.6f, 0}); }, "Ball.collision(Post)"},
      {"a zone moved onto it", [&](Fixture& t, GameObject&) { far(t).transform().SetPosition({0.5f, 0, 0}); }, "Ball.enter(Far)"},
      {"a zone grown to reach it", [&](Fixture& t, GameObject&) { far(t).SetRadius(4); }, "Ball.enter(Far)"},
      {"a zone's radius written", [&](Fixture& t, GameObject&) { far(t).radius = 4; }, "Ball.enter(Far)"},
      {"a zone's layer changed to one it meets", [](Fixture& t, GameObject&) { t.world->Find("Hidden")->layer = 0; },
       "Ball.enter(Hidden)"},
      {"the layer matrix changed", [](Fixture& t, GameObject&) { t.physics().IgnoreLayerCollision(8, 9, false); },
       "Ball.enter(Hidden)"},
      {"its transform moved into a zone", [](Fixture&, GameObject& ball) { ball.transform().SetPosition({3, 0, 0}); },
       "Ball.enter(Far)"},
      {"teleported into a zone", [&](Fixture&, GameObject& ball) { body(ball).SetPosition({3, 0}); }, "Ball.enter(Far)"},
      {"switched on again under a zone built while it was off",
       [](Fixture& t, GameObject& ball) {
         ball.SetActive(false);
         t.Spawn("Zone", {0.5f, 0}, "Came");
         t.Steps(1);
         ball.SetActive(true);
       },
       "Ball.enter(Came)"},
      {"a velocity set", [&](Fixture&, GameObject& ball) { body(ball).SetVelocity({100, 0}); }, "Ball.enter(Far)"},
      {"struck by a moving ball", [&](Fixture& t, GameObject&) { body(t.Spawn("Ball", {-2, 0}, "Striker")).SetVelocity({60, 0}); },
       "Ball.collision(Striker)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Events().clear();
    MakeWorld();
    physics().IgnoreLayerCollision(8, 9);
    GameObject& ball = Spawn("Sleeper", {0, 0}, "Ball");
    Spawn("Zone", {3.2f, 0}, "Far");  // reaches from 2.2: clear of the ball by 1.7
    Spawn("Zone", {0, 0.3f}, "Hidden").layer = 9;
    Steps(60);
    ASSERT_EQ(physics().awakeBodyCount(), 0u) << "the ball at rest should sleep";
    Events().clear();
    c.change(*this, ball);
    Steps(2);
    EXPECT_EQ(CountOf(c.heard), 1u);
  }
}

TEST_F(PhysicsWorldTest, StaysFollowTheTouchingPairsAsTheyComeAndGo) {
  Template("Quiet", R"({"components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]})");
  Template("QuietZone", R"({"components": [{"type": "CircleCollider2D", "radius": 1, "isTrigger": true}]})");
  MakeWorld();
  GameObject& tank = Spawn("Quiet", {0, 0}, "Tank");
  std::map<std::string, GameObject*> zones;
  for (const char* name : {"Z1", "Q1", "Z2", "Z3", "Q2"})
    zones[name] = &Spawn(name[0] == 'Z' ? "Zone" : "QuietZone", {name[0] == 'Z' ? 0.3f : -0.3f, 0}, name);
  Steps(3);
  auto staysIn = [this](int steps, const std::string& text) {
    Events().clear();
    Steps(steps);
    return CountOf(text);
  };
  auto expectStays = [&](std::vector<std::string> heard, std::vector<std::string> silent) {
    Events().clear();
    Steps(4);
    for (auto& z : heard) EXPECT_EQ(CountOf(z + ".stay(Tank)"), 4u) << z;
    for (auto& z : silent) EXPECT_EQ(CountOf(z + ".stay(Tank)"), 0u) << z;
  };
  // Pairs leaving move others in the pair list: each survivor still hears one stay a step.
  std::vector<std::string> heard{"Z1", "Z2", "Z3"}, silent;
  for (const std::string gone : {"Q1", "Z1", "Q2"}) {
    SCOPED_TRACE(gone);
    world->Destroy(zones[gone]);
    if (std::erase(heard, gone)) silent.push_back(gone);
    Steps(1);
    expectStays(heard, silent);
  }
  // A handler added to an object already touching hears the stays from the next step on, from
  // a trigger with none of its own too.
  GameObject& q = Spawn("QuietZone", {0, 0.2f}, "Q3");
  Steps(1);
  tank.AddComponent<ContactRecorder>();
  EXPECT_EQ(staysIn(3, "Tank.stay(Q3)"), 3u);
  EXPECT_EQ(CountOf("Tank.stay(Z3)"), 3u);
  EXPECT_EQ(q.name, "Q3");
}

TEST_F(PhysicsWorldTest, DestroyedSideHearsNothingAndSurvivorGetsNoExit) {
  for (const std::string doomed : {"Ball", "Zone"}) {
    SCOPED_TRACE(doomed);
    Events().clear();
    MakeWorld();
    GameObject& zone = Spawn("Zone", {0, 0});
    GameObject& ball = Spawn("Ball", {0.2f, 0});
    Steps(5);
    ASSERT_EQ(CountOf("Zone.stay(Ball)"), 5u);
    world->Destroy(doomed == "Ball" ? ball : zone);
    Steps(1);  // this step's stays still arrive: destruction comes at the end of the frame
    EXPECT_EQ(CountOf("Zone.stay(Ball)"), 6u);
    const size_t before = Events().size();
    Steps(10);
    EXPECT_EQ(Events().size(), before) << Events().back().text;  // no stay, no exit, on either side
    EXPECT_EQ(physics().touchingTriggerPairs(), 0u);
  }
}

static std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PhysicsWorldTest, ContactLostBetweenStepsIsAnExitAfterTheNextStep) {
  MakeWorld();
  GameObject& zone = Spawn("Zone", {0, 0});
  GameObject& ball = Spawn("Ball", {0.2f, 0});
  Steps(3);
  auto* trigger = zone.GetComponent<CircleCollider2D>();

  // Disabled and enabled again before a step: the pair never visibly parted.
  trigger->SetEnabled(false);
  trigger->SetEnabled(true);
  Events().clear();
  Steps(1);
  EXPECT_EQ(Sorted(Texts()), (std::vector<std::string>{"Ball.stay(Zone)", "Zone.stay(Ball)"}));

  // Disabled: the exits wait for the next step, and reach the disabled collider's object too.
  Events().clear();
  trigger->SetEnabled(false);
  EXPECT_TRUE(Events().empty());
  Steps(1);
  EXPECT_EQ(Sorted(Texts()), (std::vector<std::string>{"Ball.exit(Zone)", "Zone.exit(Ball)"}));
  Steps(3);
  EXPECT_EQ(Events().size(), 2u);

  // Enabled again: a new enter. Deactivating the ball's object ends the pair the same way.
  trigger->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(CountOf("Zone.enter(Ball)"), 1u);
  ball.SetActive(false);
  Events().clear();
  Steps(1);
  EXPECT_EQ(Sorted(Texts()), (std::vector<std::string>{"Ball.exit(Zone)", "Zone.exit(Ball)"}));
}

TEST_F(PhysicsWorldTest, LayerMatrixDecidesWhichPairsTouch) {
  struct Case {
    const char* name;
    int ballLayer, otherLayer;  // the post and the zone share otherLayer
    int ignoreA, ignoreB;       // the pair ignored, or -1
    bool touch;
  };
  const Case cases[] = {
      {"same layer by default", 0, 0, -1, -1, true},
      {"different layers by default", 8, 20, -1, -1, true},
      {"ignored pair", 8, 20, 8, 20, false},
      {"ignored pair given the other way round", 8, 20, 20, 8, false},
      {"another pair ignored", 8, 21, 8, 20, true},
      {"a layer ignoring itself", 8, 8, 8, 8, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Events().clear();
    MakeWorld();
    GameObject& ball = Spawn("Ball", {-4, 0});
    GameObject& zone = Spawn("Zone", {-2, 0});
    GameObject& post = Spawn("Post", {2, 0});
    ball.layer = c.ballLayer;
    post.layer = zone.layer = c.otherLayer;
    if (c.ignoreA >= 0) physics().IgnoreLayerCollision(c.ignoreA, c.ignoreB);
    EXPECT_EQ(physics().GetIgnoreLayerCollision(c.ballLayer, c.otherLayer), !c.touch);
    ball.GetComponent<Rigidbody2D>()->SetVelocity({10, 0});
    Steps(80);
    EXPECT_EQ(CountOf("Zone.enter(Ball)"), c.touch ? 1u : 0u);  // triggers obey the matrix too
    EXPECT_EQ(CountOf("Ball.collision(Post)"), c.touch ? 1u : 0u);
    if (c.touch) EXPECT_LT(ball.transform().position().x, 1.1f);
    else EXPECT_GT(ball.transform().position().x, 8);
  }
}

TEST_F(PhysicsWorldTest, LayerChangeAtRunTimeEndsTheContactAtTheNextStep) {
  MakeWorld();
  GameObject& zone = Spawn("Zone", {0, 0});
  Spawn("Ball", {0.2f, 0});
  physics().IgnoreLayerCollision(0, 9);
  Steps(3);
  zone.layer = 9;
  Events().clear();
  Steps(2);
  EXPECT_EQ(Texts("Zone."), std::vector<std::string>{"Zone.exit(Ball)"});
}

// ---- queries ----

struct QueryTest : PhysicsWorldTest {
  // A at the origin (layer 0), B right of it (layer 8), a trigger T above (layer 9), I left of it
  // on the "Ignore Raycast" layer; all of radius 0.5.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    MakeWorld();
    Spawn("Ball", {0, 0}, "A");
    Spawn("Post", {2, 0}, "B").layer = 8;
    GameObject& t = Spawn("Zone", {0, 2}, "T");
    t.GetComponent<CircleCollider2D>()->SetRadius(0.5f);
    t.layer = 9;
    Spawn("Post", {-2, 0}, "I").layer = kIgnoreRaycastLayer;
  }
  static std::set<std::string> Names(const std::vector<Collider2D*>& found) {
    std::set<std::string> out;
    for (auto* c : found) out.insert(c->gameObject().name);
    return out;
  }
};

TEST_F(QueryTest, OverlapCircleFindsCollidersOnTheMaskLayers) {
  struct Case {
    Vec2 center;
    float radius;
    uint32_t mask;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {{0, 0}, 0.1f, kDefaultRaycastLayers, {"A"}},
      {{0, 0}, 1.6f, kDefaultRaycastLayers, {"A", "B", "T"}},  // not I: its layer is out of the default mask
      {{0, 0}, 1.6f, kAllLayers, {"A", "B", "T", "I"}},
      {{0, 0}, 1.6f, 1u << 8, {"B"}},
      {{0, 0}, 1.6f, (1u << 8) | (1u << 9), {"B", "T"}},
      {{0, 0}, 1.6f, 0, {}},
      {{1, 0}, 0.5f, kAllLayers, {"A", "B"}},  // touching both edges counts
      {{1, 0}, 0.4f, kAllLayers, {}},
      {{5, 5}, 1.0f, kAllLayers, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "center " << c.center.x << "," << c.center.y << " r " << c.radius << " mask " << c.mask);
    EXPECT_EQ(Names(physics().OverlapCircleAll(c.center, c.radius, c.mask)), c.found);
  }
  physics().SetQueriesHitTriggers(false);
  EXPECT_EQ(Names(physics().OverlapCircleAll({0, 0}, 1.6f)), (std::set<std::string>{"A", "B"}));

  std::vector<Collider2D*> reused{nullptr, nullptr, nullptr};
  EXPECT_EQ(physics().OverlapCircle({2, 0}, 0.1f, reused, kAllLayers), 1u);
  EXPECT_EQ(reused.size(), 1u);
}

TEST_F(QueryTest, RaycastMeetsTheNearestColliderOnTheMask) {
  struct Case {
    const char* name;
    Vec2 origin, direction;
    float distance;
    uint32_t mask;
    const char* hit;  // null: nothing
    float hitDistance;
  };
  const Case cases[] = {
      {"default mask skips Ignore Raycast", {-5, 0}, {1, 0}, 10, kDefaultRaycastLayers, "A", 4.5f},
      {"all layers", {-5, 0}, {1, 0}, 10, kAllLayers, "I", 2.5f},
      {"one layer", {-5, 0}, {1, 0}, 10, 1u << 8, "B", 6.5f},
      {"too short", {-5, 0}, {1, 0}, 6, 1u << 8, nullptr, 0},
      {"direction need not be unit", {-5, 0}, {7, 0}, 10, 1u << 8, "B", 6.5f},
      {"triggers are met", {0, 5}, {0, -1}, 10, kDefaultRaycastLayers, "T", 2.5f},
      {"started inside A: A is not met", {0, 0}, {1, 0}, 10, kAllLayers, "B", 1.5f},
      {"backwards", {-5, 0}, {-1, 0}, 10, kAllLayers, nullptr, 0},
      {"zero direction", {-5, 0}, {0, 0}, 10, kAllLayers, nullptr, 0},
      {"zero distance", {-5, 0}, {1, 0}, 0, kAllLayers, nullptr, 0},
      {"empty mask", {-5, 0}, {1, 0}, 10, 0, nullptr, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = physics().Raycast(c.origin, c.direction, c.distance, c.mask);
    if (!c.hit) {
      EXPECT_FALSE(hit.has_value()) << hit->gameObject().name;
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject().name, c.hit);
    EXPECT_NEAR(hit->distance, c.hitDistance, 1e-3f);
    EXPECT_NEAR(hit->fraction, c.hitDistance / c.distance, 1e-4f);
    const Vec2 expected = c.origin + c.direction.Normalized() * c.hitDistance;
    EXPECT_NEAR(hit->point.x, expected.x, 1e-3f);
    EXPECT_NEAR(hit->point.y, expected.y, 1e-3f);
    EXPECT_NEAR(Dot(hit->normal, c.direction.Normalized()), -1, 1e-3f);  // facing the origin
  }
  EXPECT_EQ(physics().Raycast({-5, 0}, {1, 0}, 10, kAllLayers)->rigidbody(), nullptr);
  EXPECT_EQ(physics().Raycast({-1, 0}, {1, 0}, 10, kDefaultRaycastLayers)->rigidbody(),
            world->Find("A")->GetComponent<Rigidbody2D>());
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst) {
  std::vector<std::string> names;
  for (auto& hit : physics().RaycastAll({-5, 0}, {1, 0}, 10, kAllLayers)) names.push_back(hit.gameObject().name);
  EXPECT_EQ(names, (std::vector<std::string>{"I", "A", "B"}));
  physics().SetQueriesHitTriggers(false);
  EXPECT_TRUE(physics().RaycastAll({0, 5}, {0, -1}, 2.9f).empty());
}

TEST_F(QueryTest, QueriesSeeMovedTransformsAfterASync) {
  world->Find("B")->transform().SetPosition({10, 0, 0});
  EXPECT_EQ(Names(physics().OverlapCircleAll({10, 0}, 0.1f, kAllLayers)), std::set<std::string>{});
  physics().SyncTransforms();
  EXPECT_EQ(Names(physics().OverlapCircleAll({10, 0}, 0.1f, kAllLayers)), std::set<std::string>{"B"});
}

}  // namespace zirh::test
