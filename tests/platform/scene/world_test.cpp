// The frame order, object lifecycle, destruction, scenes and singletons of the world.
#include "platform/scene/world.h"

#include "platform/scene/type_builder.h"
#include "scene_fixture.h"

namespace zirh::test {

// The names given here are the keys that the JSON below uses. A plain value is written as it is,
// and a reference is written as the path of an object, such as "Other/Inner".
void Recorder::Describe(TypeBuilder<Recorder>& t) { t.Field("number", &Recorder::number).Field("other", &Recorder::other); }
ZIRH_REGISTER_COMPONENT(Recorder, Component)

using WorldTest = SceneFixture;

TEST_F(WorldTest, LifecycleRunsInFrameOrder) {
  Template("A", R"({"components": [{"type": "Recorder"}]})");
  World& w = MakeWorld();
  w.Instantiate("A");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.create", "A.enable"}));  // inside Instantiate
  Calls().clear();
  w.Frame(0.02f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.first", "A.fixed", "A.update", "A.late"}));
  Calls().clear();
  // The clock goes from 0.02 to 0.03, short of the step at 0.04. The next frame then takes it from
  // 0.03 to 0.08, which covers three steps of 0.02.
  w.Frame(0.01f);  // no fixed step is due yet
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.update", "A.late"}));
  Calls().clear();
  w.Frame(0.05f);  // steps at 0.04, 0.06 and 0.08 are due
  EXPECT_EQ(Only(".fixed").size(), 3u);
}

TEST_F(WorldTest, CallerSetsFieldsBeforeTheFirstFrame) {
  Template("A", R"({"components": [{"type": "Recorder", "number": 3}]})");
  World& w = MakeWorld();
  GameObject* a = w.Instantiate("A");
  auto* r = a->GetComponent<Recorder>();
  EXPECT_EQ(r->number, 3);
  // The template's 3 is already in place when Instantiate returns. A caller's later write must
  // survive, so the first frame may not apply the template's values again.
  r->number = 7;
  w.Frame(0.02f);
  EXPECT_EQ(r->number, 7);
}

TEST_F(WorldTest, ObjectsCreatedDuringAFrameStartOnTheNext) {
  Template("A", R"({"components": [{"type": "Recorder"}]})");
  World& w = MakeWorld();
  w.Frame(0.02f);
  w.Instantiate("A");
  // Drops the create and enable entries made inside Instantiate, so that the front of the list is
  // the first thing the frame itself did.
  Calls().clear();
  w.Frame(0.02f);
  EXPECT_EQ(Calls().front(), "A.first");
}

TEST_F(WorldTest, DestructionIsDeferredIdempotentAndEmptiesRefs) {
  Template("A", R"({"components": [{"type": "Recorder"}], "children": [{"name": "Child", "components": [{"type": "Recorder"}]}]})");
  World& w = MakeWorld();
  GameObject* a = w.Instantiate("A");
  // Refs are used instead of plain pointers because they can still be asked after the object is
  // gone, when a pointer would dangle.
  Ref<GameObject> ref(a);
  Ref<Recorder> child(a->transform().Find("Child")->gameObject().GetComponent<Recorder>());
  w.Frame(0.02f);
  Calls().clear();
  // Asked for twice in a row, yet the list further down holds a single destroy entry for each
  // object. The child goes with its parent, after it.
  w.Destroy(a);
  w.Destroy(a);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  w.Frame(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(child);
  EXPECT_EQ(Only(".destroy"), (std::vector<std::string>{"A.destroy", "Child.destroy"}));
  // One update from the parent and one from the child: a destruction request does not take them
  // out of the frame that follows it.
  EXPECT_EQ(Only(".update").size(), 2u);  // ran in the frame of the request
  w.Destroy(ref.get());                   // a destroyed object is a no-op
  w.Frame(0.02f);
}

TEST_F(WorldTest, DelayedDestroyUsesGameTime) {
  Template("A", R"({})");
  World& w = MakeWorld();
  Ref<GameObject> a(w.Instantiate("A"));
  w.Destroy(a.get(), 0.5f);
  // Stops at 0.48, just short of the 0.5 delay. The 0.04 that follows brings the clock to 0.52,
  // past it.
  w.RunFor(0.48);
  EXPECT_TRUE(a);
  w.RunFor(0.04);
  EXPECT_FALSE(a);
}

TEST_F(WorldTest, InactiveObjectsWaitForActivation) {
  Template("A", R"({"active": false, "components": [{"type": "Recorder"}]})");
  World& w = MakeWorld();
  GameObject* a = w.Instantiate("A");
  w.Frame(0.02f);
  // An object that starts inactive gets none of its hooks, not even create. Create and enable both
  // run inside the first SetActive(true).
  EXPECT_TRUE(Calls().empty());
  a->SetActive(true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.create", "A.enable"}));
  w.Frame(0.02f);
  // The list was not cleared after activation, so create and enable hold places 0 and 1 and the
  // first hook of the frame is at 2.
  EXPECT_EQ(Calls()[2], "A.first");
  a->SetActive(false);
  EXPECT_EQ(Calls().back(), "A.disable");
}

TEST_F(WorldTest, SceneLoadKeepsPersistentObjectsAndNotifiesAfterCreation) {
  Template("Keep", R"({"components": [{"type": "Recorder"}]})");
  Scene("One", R"({"objects": [{"name": "Thing", "components": [{"type": "Recorder"}]}]})");
  // The reference points to a child of the very object that carries it, so it can be resolved only
  // once the children exist too.
  Scene("Two", R"({"objects": [{"name": "Other", "components": [{"type": "Recorder", "other": "Other/Inner"}],
                                "children": [{"name": "Inner"}]}]})");
  World& w = MakeWorld();
  w.LoadSceneNow("One");
  GameObject* keep = w.Instantiate("Keep");
  w.DontDestroyOnLoad(*keep);
  std::vector<std::string> loaded;
  // Subscribed after "One" was loaded, so only the second load is recorded. The check inside the
  // handler runs during the notification and so proves that the new objects exist by then.
  w.sceneLoaded.Subscribe([&](const std::string& n) {
    loaded.push_back(n);
    EXPECT_NE(w.Find("Other"), nullptr);
  });
  Ref<GameObject> thing(w.Find("Thing"));
  w.LoadScene("Two");
  w.Frame(0.02f);
  EXPECT_EQ(loaded, std::vector<std::string>{"Two"});
  EXPECT_EQ(w.activeSceneName(), "Two");
  EXPECT_FALSE(thing);
  // Comparing pointers shows that the persistent object is the same one, not a fresh copy with the
  // same name.
  EXPECT_EQ(w.Find("Keep"), keep);
  EXPECT_EQ(w.Find("Other/Inner"), w.Find("Other")->GetComponent<Recorder>()->other.get());
}

TEST_F(WorldTest, InstancesArePerWorld) {
  Template("A", R"({"components": [{"type": "Recorder"}]})");
  World& one = MakeWorld();
  // Both worlds read the same content, so the template is shared while the objects and the
  // instance registered for a type belong to each world alone.
  World two(content, 2, "two");
  auto* a = one.Instantiate("A")->GetComponent<Recorder>();
  auto* b = two.Instantiate("A")->GetComponent<Recorder>();
  one.SetInstance(a);
  two.SetInstance(b);
  EXPECT_EQ(one.GetInstance<Recorder>(), a);
  EXPECT_EQ(two.GetInstance<Recorder>(), b);
  // Destruction waits for the end of the frame, so the instance is asked for only after one has
  // run.
  one.Destroy(a->gameObject());
  one.Frame(0.02f);
  EXPECT_EQ(one.GetInstance<Recorder>(), nullptr);  // a destroyed instance reads as none
}

TEST_F(WorldTest, FindSkipsInactiveAndDestroyed) {
  Scene("S", R"({"objects": [{"name": "On"}, {"name": "Off", "active": false}]})");
  World& w = MakeWorld();
  w.LoadSceneNow("S");
  EXPECT_NE(w.Find("On"), nullptr);
  EXPECT_EQ(w.Find("Off"), nullptr);
  // Find stops returning the object as soon as destruction is requested, with no frame in between,
  // whereas a Ref stays set until the frame ends.
  w.Destroy(w.Find("On"));
  EXPECT_EQ(w.Find("On"), nullptr);
}

// Loads a scene from its first frame: whatever else was waiting for its first frame goes with it.
class SceneSwitcher : public Component {
  ZIRH_COMPONENT(SceneSwitcher)
 protected:
  // The load happens in the middle of the pass that calls the first-frame hooks, so the pass must
  // cope with objects removed and added while it runs.
  void OnFirstFrame() override { world().LoadSceneNow("Next"); }
};
void SceneSwitcher::Describe(TypeBuilder<SceneSwitcher>&) {}
ZIRH_REGISTER_COMPONENT(SceneSwitcher, Component)

TEST_F(WorldTest, FirstFramesSkipWhatAnEarlierOneDestroyed) {
  // "Switch" must stand before "Gone": its hook then runs while "Gone" is still waiting for its
  // own. In the other order "Gone.first" would already be recorded.
  Scene("S", R"({"objects": [{"name": "Switch", "components": [{"type": "SceneSwitcher"}]},
                             {"name": "Gone", "components": [{"type": "Recorder"}]}]})");
  Scene("Next", R"({"objects": [{"name": "New", "components": [{"type": "Recorder"}]}]})");
  World& w = MakeWorld();
  w.LoadSceneNow("S");
  Calls().clear();
  w.Frame(0.02f);
  EXPECT_EQ(Only(".first"), std::vector<std::string>{});  // "Gone" was destroyed, "New" starts next frame
  w.Frame(0.02f);
  EXPECT_EQ(Only(".first"), std::vector<std::string>{"New.first"});
}

TEST_F(WorldTest, ActiveStateFollowsFlagsAndParents) {
  Scene("S", R"({"objects": [{"name": "Off", "active": false, "children": [{"name": "Under", "children": [{"name": "Deep"}]}]},
                             {"name": "On", "children": [{"name": "Kid", "components": [{"type": "Recorder"}]}]}]})");
  World& w = MakeWorld();
  w.LoadSceneNow("S");
  // World::Find skips inactive objects, so "Off" has to be looked for among the roots.
  // Transform::Find, used below, does reach objects under an inactive parent.
  GameObject* off = nullptr;
  for (GameObject* root : w.RootObjects())
    if (root->name == "Off") off = root;
  ASSERT_NE(off, nullptr);
  GameObject& deep = off->transform().Find("Under/Deep")->gameObject();
  GameObject& kid = *w.Find("On/Kid");
  EXPECT_FALSE(deep.activeInHierarchy());
  EXPECT_TRUE(kid.activeInHierarchy());
  Calls().clear();
  // Moving under an inactive parent disables; activating the parent enables again.
  kid.transform().SetParent(&deep.transform());
  EXPECT_FALSE(kid.activeInHierarchy());
  // Kid now hangs below Off, Under and Deep. Off was the only one with its flag cleared, so
  // setting it activates the whole chain.
  off->SetActive(true);
  EXPECT_TRUE(kid.activeInHierarchy() && deep.activeInHierarchy());
  // Deep's parent is "Under". Clearing its flag cuts off Deep and Kid but leaves Off, which is
  // above it, active.
  deep.transform().parent()->gameObject().SetActive(false);
  EXPECT_FALSE(kid.activeInHierarchy());
  EXPECT_TRUE(off->activeInHierarchy());
  // "Under" stays inactive. Kid becomes active again only because it leaves that branch for the
  // root.
  kid.transform().SetParent(nullptr);
  EXPECT_TRUE(kid.activeInHierarchy());
  // One entry for each change of Kid's effective state: the move under Deep, Off set active, Under
  // set inactive, the move to the root. Its own flag was not touched in any of them.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Kid.disable", "Kid.enable", "Kid.disable", "Kid.enable"}));
  // The frame passes follow each change, whichever way it came (the object, a parent, a move).
  auto updatesOneFrame = [&] {
    // Kid carries the only Recorder in the scene, so the count is 1 when it takes part in the
    // frame and 0 when it does not.
    Calls().clear();
    w.Frame(0.02f);
    return Only(".update").size();
  };
  EXPECT_EQ(updatesOneFrame(), 1u);
  // Under is still inactive from above, so this move takes Kid out of the updates until Under is
  // set active again.
  kid.transform().SetParent(&deep.transform());
  EXPECT_EQ(updatesOneFrame(), 0u);
  deep.transform().parent()->gameObject().SetActive(true);
  EXPECT_EQ(updatesOneFrame(), 1u);
  off->SetActive(false);
  EXPECT_EQ(updatesOneFrame(), 0u);
  // The flag is cleared while Kid is already inactive through Off. It must be remembered, so
  // activating Off alone does not bring Kid back.
  kid.SetActive(false);
  off->SetActive(true);
  EXPECT_EQ(updatesOneFrame(), 0u);
  kid.SetActive(true);
  EXPECT_EQ(updatesOneFrame(), 1u);
}

TEST_F(WorldTest, ManyCreatedAndDestroyedLeaveTheRestIntact) {
  Template("A", R"({"components": [{"type": "Recorder"}], "children": [{"name": "C", "components": [{"type": "Recorder"}]}]})");
  World& w = MakeWorld();
  std::vector<Ref<GameObject>> kept;
  // Enough destruction for the lists to be compacted several times between the survivors.
  for (int round = 0; round < 6; ++round) {
    std::vector<GameObject*> gone;
    // Each instance is two objects, so every round puts 400 doomed objects in front of its one
    // surviving pair.
    for (int i = 0; i < 200; ++i) gone.push_back(w.Instantiate("A"));
    kept.emplace_back(w.Instantiate("A"));
    kept.back()->name = "Kept" + std::to_string(round);
    w.Frame(0.02f);
    for (GameObject* o : gone) w.Destroy(o);
    w.Frame(0.02f);
  }
  // Six rounds each keep one instance of two objects, the root and its child "C", which makes 12.
  EXPECT_EQ(w.objectCount(), 12u);
  Calls().clear();
  w.Frame(0.02f);
  EXPECT_EQ(Only(".update").size(), 12u);
  for (auto& k : kept) w.Destroy(k.get());
  w.Frame(0.02f);
  EXPECT_EQ(w.objectCount(), 0u);
  // The list was last cleared after the final round, so these are only the six survivors and their
  // six children, not the hundreds destroyed before.
  EXPECT_EQ(Only(".destroy").size(), 12u);
}

TEST_F(WorldTest, TimedDestructionDueTogetherGoesInRequestOrder) {
  Template("A", R"({"components": [{"type": "Recorder"}]})");
  World& w = MakeWorld();
  // The first frame ends at 0.35, past Early's 0.3 only. The second ends at 0.55, past both 0.5
  // and 0.45. Late was asked for before Mid, so it goes first although it was due later. Never's 5
  // seconds are not reached.
  const std::pair<const char*, float> asked[] = {{"Late", 0.5f}, {"Early", 0.3f}, {"Mid", 0.45f}, {"Never", 5}};
  for (auto [name, delay] : asked) {
    GameObject* o = w.Instantiate("A");
    // All four come from one template, so the name is what tells their destroy entries apart. It
    // must be set before the hook runs.
    o->name = name;
    w.Destroy(o, delay);
  }
  w.Frame(0.35f);
  EXPECT_EQ(Only(".destroy"), std::vector<std::string>{"Early.destroy"});
  w.Frame(0.2f);
  EXPECT_EQ(Only(".destroy"), (std::vector<std::string>{"Early.destroy", "Late.destroy", "Mid.destroy"}));
}

// Each N makes a distinct type. Services are found by type, so five values of N give five separate
// systems, each with its own count.
template <int N> struct CountingSystem : WorldSystem {
  int frames = 0;
  void BeginFrame() override { ++frames; }
};
// Adds further systems from inside its own hook, as a widget's first enabling does.
struct GrowingSystem : WorldSystem {
  explicit GrowingSystem(World& w) : world(w) {}
  World& world;
  // Runs every frame, but Service creates a system only the first time and afterwards returns the
  // one already there. Otherwise the counts would start again from 0 in the second frame.
  void BeginFrame() override {
    world.Service<CountingSystem<1>>();
    world.Service<CountingSystem<2>>();
    world.Service<CountingSystem<3>>();
    world.Service<CountingSystem<4>>();
    world.Service<CountingSystem<5>>();
  }
};

TEST_F(WorldTest, SystemsAddedDuringAHookStartNextFrame) {
  World& w = MakeWorld();
  w.Service<GrowingSystem>(w);
  w.Frame(0.02f);
  // FindService only looks, so finding the system here shows that the hook did add it. A count of
  // 0 shows that it was left out of the frame that added it.
  EXPECT_EQ(w.FindService<CountingSystem<5>>()->frames, 0);
  w.Frame(0.02f);
  EXPECT_EQ(w.FindService<CountingSystem<5>>()->frames, 1);
}

TEST(RandomTest, RangesFollowTheConventions) {
  Random r(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    // The upper bound of a whole-number range is excluded: this gives -1, 0 or 1. The range of
    // floats below may include its upper bound, hence the different asserts.
    int n = r.Range(-1, 2);
    ASSERT_GE(n, -1);
    ASSERT_LT(n, 2);
    float f = r.Range(-30.0f, -22.0f);
    ASSERT_GE(f, -30.0f);
    ASSERT_LE(f, -22.0f);
    sawLow |= n == -1;
    sawHigh |= n == 1;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty range is allowed and gives its lower bound.
  EXPECT_EQ(r.Range(5, 5), 5);
  // Two generators with the same seed must give the same numbers in the same order.
  Random a(3), b(3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(TransformTest, WorldAndLocalSpace) {
  World w(nullptr);
  GameObject& parent = w.CreateObject("P");
  GameObject& child = w.CreateObject("C", &parent.transform());
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetRotation(90);
  child.transform().SetLocalPosition({0, 2, 0});
  Vec3 p = child.transform().position();
  // A turn of 90 degrees takes the local offset (0, 2) to (-2, 0), and adding the parent's (10, 0)
  // gives (8, 0). The up direction (0, 1) likewise becomes (-1, 0).
  EXPECT_NEAR(p.x, 8, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_NEAR(child.transform().up().x, -1, 1e-4);  // facing turned with the parent
  // Leaving the parent keeps the world pose by default, so the local values have to be rewritten
  // from it.
  child.transform().SetParent(nullptr);
  EXPECT_NEAR(child.transform().position().x, 8, 1e-4);
  EXPECT_NEAR(child.transform().rotation(), 90, 1e-4);
}

namespace world_test {
// The world pose worked out from the root down on every read, as the kept pose must agree with.
struct Pose {
  Vec3 position;
  float rotation;
  Vec3 scale;
};
// Applies the parent's scale first, then its turn, then its position. With a parent at (10, 0)
// turned by 90 and scaled by 2, a local (0, 2) becomes (0, 4), then (-4, 0), then (6, 0).
// Rotations add up without being wrapped and scales multiply per axis.
Pose Composed(const Transform& t) {
  if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
  const Pose up = Composed(*t.parent());
  const Vec3 l = t.localPosition();
  const Vec2 turned = Rotate({l.x * up.scale.x, l.y * up.scale.y}, up.rotation);
  return {{up.position.x + turned.x, up.position.y + turned.y, up.position.z + l.z * up.scale.z},
          up.rotation + t.localRotation(),
          {up.scale.x * t.localScale().x, up.scale.y * t.localScale().y, up.scale.z * t.localScale().z}};
}
}  // namespace world_test

// Random changes anywhere in a small forest, each followed by reads of random transforms: the
// kept world pose and the version agree with the chain as it stands after every change.
TEST(TransformTest, KeptWorldPoseFollowsEveryChangeUpTheChain) {
  World w(nullptr);
  std::vector<Transform*> t;
  // Starts as one binary tree: T0 is the root, T1 and T2 are its children, T3 and T4 are under T1,
  // T5 and T6 under T2, and T7 under T3. It falls into several trees only as parents are changed
  // below.
  for (int i = 0; i < 8; ++i) t.push_back(&w.CreateObject("T" + std::to_string(i), i > 0 ? t[(i - 1) / 2] : nullptr).transform());
  // The fixed seed makes every run take the same steps, so the step number in a failure message
  // leads back to the same change.
  Random r(7);
  std::vector<uint64_t> seen(t.size());
  std::vector<bool> moved(t.size());
  for (size_t i = 0; i < t.size(); ++i) seen[i] = t[i]->version();
  for (int step = 0; step < 4000; ++step) {
    Transform& at = *t[r.Range(0, static_cast<int>(t.size()))];
    const Vec3 p{r.Range(-5.0f, 5.0f), r.Range(-5.0f, 5.0f), r.Range(-1.0f, 1.0f)};
    const float turn = r.Range(-180.0f, 180.0f);
    bool changed = true;
    switch (r.Range(0, 7)) {
      case 0: at.SetLocalPosition(p); break;
      case 1: at.SetLocalRotation(turn); break;
      // Scales stay between 0.5 and 2 and never reach zero, so the inverse transform checked below
      // always exists.
      case 2: at.SetLocalScale({r.Range(0.5f, 2.0f), r.Range(0.5f, 2.0f), 1}); break;
      case 3: at.SetPosition(p); break;
      case 4: at.SetRotation(turn); break;
      case 5: at.SetPositionAndRotation(p, turn); break;
      case 6: {
        // One draw in four moves the transform to the root. The rest pick any transform, including
        // ones that SetParent has to refuse.
        Transform* to = r.Range(0, 4) == 0 ? nullptr : t[r.Range(0, static_cast<int>(t.size()))];
        // Onto itself, its own parent or a descendant is refused and changes nothing.
        changed = to != at.parent() && to != &at && !(to && to->IsChildOf(at));
        // The expectation must be worked out before this call, since it compares with the old
        // parent. An accepted move is expected to change the version whichever way the second
        // argument falls.
        at.SetParent(to, r.Range(0, 2) == 0);
        break;
      }
    }
    for (int read = 0; read < 3; ++read) {
      const size_t k = r.Range(0, static_cast<int>(t.size()));
      const world_test::Pose want = world_test::Composed(*t[k]);
      const Vec3 got = t[k]->position();
      ASSERT_NEAR(got.x, want.position.x, 1e-3) << "step " << step;
      ASSERT_NEAR(got.y, want.position.y, 1e-3) << "step " << step;
      ASSERT_NEAR(got.z, want.position.z, 1e-3) << "step " << step;
      ASSERT_NEAR(t[k]->rotation(), want.rotation, 1e-3) << "step " << step;
      ASSERT_NEAR(t[k]->lossyScale().x, want.scale.x, 1e-4) << "step " << step;
      const Vec2 up = Rotate({0, 1}, want.rotation);
      ASSERT_NEAR(t[k]->up().x, up.x, 1e-4) << "step " << step;
      ASSERT_NEAR(t[k]->up().y, up.y, 1e-4) << "step " << step;
      // Going to world space and back must return the same point. The tolerance is wider here
      // because rounding errors pass through both directions of the whole chain.
      const Vec3 back = t[k]->InverseTransformPoint(t[k]->TransformPoint({1, 2, 0}));
      ASSERT_NEAR(back.x, 1, 1e-2) << "step " << step;
      ASSERT_NEAR(back.y, 2, 1e-2) << "step " << step;
    }
    // A change shows in the version of the changed transform and everything below it, and
    // nowhere else; checked now and then, so that some reads find poses long out of date.
    for (size_t i = 0; i < t.size(); ++i)
      if (changed && (t[i] == &at || t[i]->IsChildOf(at))) moved[i] = true;
    // The marks in moved pile up over the skipped steps, so one check covers all changes since the
    // last one.
    if (step % 5 != 0) continue;
    for (size_t i = 0; i < t.size(); ++i) {
      // A transform without a mark must have exactly its old version, so the pose reads above may
      // not alter it.
      const uint64_t v = t[i]->version();
      if (moved[i]) ASSERT_NE(v, seen[i]) << "step " << step << " transform " << i;
      else ASSERT_EQ(v, seen[i]) << "step " << step << " transform " << i;
      seen[i] = v;
      moved[i] = false;
    }
  }
}

}  // namespace zirh::test
