// Reading fields from data, and the errors bad data gets.
#include "platform/scene/content.h"

#include "platform/scene/type_builder.h"
#include "scene_fixture.h"

namespace zirh::test {

// Loads small JSON templates and scenes through the scene fixture and checks the objects they
// build or the errors they give. Holder is a component with fields of many kinds, and its Describe
// ties data keys to members; the tests write those keys and read the members back. Content must be
// in place before a world instantiates a template or loads a scene from it. Faults are looked for
// in two ways: Content::Validate returns them as texts without a world, while a world logs them
// and builds nothing.
enum class Kind { Small, Large };

struct Entry {
  std::string label;
  int amount = 0;
  ZIRH_RECORD(Entry)
};
void Entry::Describe(FieldList<Entry>& t) { t.Field("label", &Entry::label).Field("amount", &Entry::amount); }

// The members cover single values, lists, records, references to other objects and a template
// name. The calls member has no data key; it adds up what Poke was given, which shows whether a
// call ran.
class Holder : public Component {
  ZIRH_COMPONENT(Holder)
 public:
  Kind kind = Kind::Small;
  float speed = 0;
  Vec3 offset;
  Color tint;
  LayerMask mask;
  std::vector<std::string> tags;
  std::vector<Entry> entries;
  std::vector<Ref<Transform>> points;
  Ref<Recorder> recorder;
  TemplateRef effect;
  int calls = 0;
  void Poke(int n) { calls += n; }
};
}  // namespace zirh::test

// A specialisation must stand in a namespace that encloses the template's own, so zirh::test is
// closed and reopened around it; it must also come before Describe first needs the names of Kind.
template <> struct zirh::EnumNames<zirh::test::Kind> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Small", "Large"};
};

namespace zirh::test {
// A key that is not listed here is refused as an unknown field. Poke is registered twice, as an
// operation and as a remote call, so both ways in reach the same counter.
void Holder::Describe(TypeBuilder<Holder>& t) {
  t.Field("kind", &Holder::kind)
      .Field("speed", &Holder::speed)
      .Field("offset", &Holder::offset)
      .Field("tint", &Holder::tint)
      .Field("mask", &Holder::mask)
      .Field("tags", &Holder::tags)
      .Field("entries", &Holder::entries)
      .Field("points", &Holder::points)
      .Field("recorder", &Holder::recorder)
      .Field("effect", &Holder::effect)
      .Operation("Poke", &Holder::Poke)
      .Rpc("RPC_Poke", &Holder::Poke);
}
ZIRH_REGISTER_COMPONENT(Holder, Component)

using ContentTest = SceneFixture;

TEST_F(ContentTest, FieldsOfEveryKindAreRead) {
  Template("Fx", R"({})");
  Template("H", R"({
    "components": [{"type": "Holder", "kind": "Large", "speed": 2.5, "offset": [1, 2], "tint": "#ff000080", "mask": ["UI", "Water"],
                    "tags": ["Enemy/Tank", "Enemy/Turret"], "entries": [{"label": "a", "amount": 3}],
                    "points": ["Barrel/P1", "Barrel/P2"], "recorder": "", "effect": "Fx"},
                   {"type": "Recorder"}],
    "children": [{"name": "Barrel", "children": [{"name": "P1"}, {"name": "P2", "position": [0, 1]}]}]})");
  World& w = MakeWorld();
  auto* h = w.Instantiate("H")->GetComponent<Holder>();
  EXPECT_EQ(h->kind, Kind::Large);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->offset, Vec3(1, 2, 0));
  EXPECT_NEAR(h->tint.a, 0.5f, 0.01f);
  // Two layer names join into one mask: 32 + 16 = 48.
  EXPECT_EQ(h->mask, (1u << 5) | (1u << 4));
  EXPECT_EQ(h->tags[1], "Enemy/Turret");
  EXPECT_EQ(h->entries[0].amount, 3);
  ASSERT_EQ(h->points.size(), 2u);
  EXPECT_EQ(h->points[1]->gameObject().name, "P2");
  // The Recorder comes after the Holder in the data, so this reference can be filled only once
  // both components exist.
  EXPECT_EQ(h->recorder.get(), h->gameObject().GetComponent<Recorder>());
  EXPECT_EQ(h->effect.name, "Fx");
}

TEST_F(ContentTest, OperationsAndRemoteCallsCheckTheirArguments) {
  Template("H", R"({"components": [{"type": "Holder"}]})");
  World& w = MakeWorld();
  auto* h = w.Instantiate("H")->GetComponent<Holder>();
  std::string error;
  Values ok{ToValue(2)};
  EXPECT_TRUE(h->Type().FindOperation("Poke")->invoke(*h, ok, error));
  Values wrong{ToValue("two")};
  EXPECT_FALSE(h->Type().FindRpc("RPC_Poke")->invoke(*h, wrong, error));
  EXPECT_NE(error.find("wrong type"), std::string::npos);
  EXPECT_FALSE(h->Type().FindRpc("RPC_Poke")->invoke(*h, Values{}, error));
  // Still 2: neither the call with text nor the call with no argument reached Poke.
  EXPECT_EQ(h->calls, 2);
}

TEST_F(ContentTest, BadDataIsAClearErrorNamingFileObjectAndField) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"components": [{"type": "Nope"}]})", "unknown component 'Nope'"},
      {R"({"components": [{"type": "Holder", "sped": 1}]})", "unknown field 'sped'"},
      {R"({"components": [{"type": "Holder", "speed": "fast"}]})", "field 'speed': expected a number"},
      {R"({"components": [{"type": "Holder", "kind": "Huge"}]})", "unknown value \"Huge\""},
      {R"({"components": [{"type": "Holder", "points": ["Missing"]}]})", "no object at path 'Missing'"},
      {R"({"components": [{"type": "Holder", "recorder": ""}]})", "has no component Recorder"},
      {R"({"components": [{"type": "Holder", "effect": "NoSuch"}]})", "no template named 'NoSuch'"},
      {R"({"children": [{"template": "NoSuch"}]})", "no template named 'NoSuch'"},
      {R"({"positon": [1, 2]})", "unknown key \"positon\""},
      {R"({"children": [{"template": "Bad"}]})", "contains itself"},
      {R"({"components": [{"type": "Holder", "mask": ["Player"]}]})", "field 'mask': unknown layer 'Player'"},
      {R"({"components": [{"type": "Holder", "mask": "UI"}]})", "expected a list of layer names or a whole number"},
      {R"({"extends": "Bad"})", "template 'Bad' extends itself: Bad → Bad"},
      {R"({"extends": "NoSuch"})", "no template named 'NoSuch'"},
      {R"({"components": [{"type": "Holder"}], "children": [{"template": "Bad", "extends": "Bad"}]})", "\"extends\" belongs at the top"},
      {R"({"children": [{"name": "W", "row": {"from": [0, 0]}}]})", "object 'Bad/W': \"row\" must be {\"from\""},
      {R"({"children": [{"name": "W", "box": {"from": [0, 0], "to": [0, 3]}}]})", "corners that differ in x and in y"},
      {R"({"children": [{"name": "W", "position": [1, 1], "row": {"from": [0, 0], "to": [3, 0]}}]})", "has no \"position\""},
  };
  for (auto& c : cases) {
    content = std::make_shared<Content>();
    // Each case is added under the name Bad, so a case that mentions Bad refers to itself, which
    // is how the cycles are made.
    Template("Bad", c.json);
    auto errors = Content::Validate(content);
    ASSERT_EQ(errors.size(), 1u) << c.json;
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].rfind("template Bad: ", 0), 0u) << errors[0];
    World& w = MakeWorld();
    EXPECT_EQ(w.Instantiate("Bad"), nullptr);
    EXPECT_TRUE(w.log().Contains(c.expected, LogLevel::Error));
    // No part of the failed template may stay in the world, its root included.
    EXPECT_EQ(w.objectCount(), 0u);
  }
}

TEST_F(ContentTest, InstanceOverridesResolveWhereTheyAreWritten) {
  Template("Inner", R"({"components": [{"type": "Holder", "speed": 1}], "children": [{"name": "Tip"}]})");
  Scene("S", R"({"objects": [
      {"name": "Target"},
      {"template": "Inner", "name": "Thing", "position": [3, 4],
       "set": {"Holder": {"speed": 9, "points": ["Target", "Thing/Tip"]}}}]})");
  World& w = MakeWorld();
  w.LoadSceneNow("S");
  auto* h = w.Find("Thing")->GetComponent<Holder>();
  EXPECT_FLOAT_EQ(h->speed, 9);
  // Paths in an instance's overrides start from the scene that writes them: Target lies outside
  // Inner, and Tip is reached through the instance's name, Thing.
  EXPECT_EQ(h->points[0]->gameObject().name, "Target");
  EXPECT_EQ(h->points[1]->gameObject().name, "Tip");
  EXPECT_EQ(w.Find("Thing")->transform().position(), Vec3(3, 4, 0));
}

TEST_F(ContentTest, AFileExtendsItsBaseWithAFewChanges) {
  Template("Base", R"({"components": [{"type": "Holder", "speed": 1, "points": ["Tip"]}], "children": [{"name": "Tip"}]})");
  // A plain component name in the overrides addresses the root; a path with a colon, as in
  // Tip:position, addresses a child.
  Template("Fast", R"({"extends": "Base", "set": {"Holder": {"speed": 5}, "Tip:position": [0, 2]},
                      "children": [{"name": "Extra"}]})");
  // Scenes and templates have separate names: this scene is called Base and holds an instance of
  // the template Base.
  Scene("Base", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "speed": 1, "points": ["B"]}]},
      {"template": "Base", "name": "B", "position": [1, 1]}]})");
  // Overrides replace the base's list of references; the base's resolve first, among its objects.
  Scene("More", R"({"extends": "Base", "set": {"B:position": [7, 8], "A:Holder": {"points": ["C", "B/Tip", "A"]}},
                    "objects": [{"name": "C"}]})");
  World& w = MakeWorld();
  GameObject* fast = w.Instantiate("Fast");
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->name, "Fast");
  EXPECT_FLOAT_EQ(fast->GetComponent<Holder>()->speed, 5);
  // The inherited reference still leads to Tip, and Tip has the position the override gave it.
  EXPECT_EQ(fast->GetComponent<Holder>()->points[0]->position(), Vec3(0, 2, 0));
  EXPECT_NE(fast->transform().Find("Extra"), nullptr);

  w.LoadSceneNow("More");
  std::vector<std::string> roots;
  for (GameObject* o : w.RootObjects()) roots.push_back(o->name);
  EXPECT_EQ(roots, (std::vector<std::string>{"A", "B", "C"}));  // the base's objects first
  EXPECT_EQ(w.Find("B")->transform().position(), Vec3(7, 8, 0));
  auto* a = w.Find("A")->GetComponent<Holder>();
  // The base list had one entry and is replaced, not extended. C is added by More itself, so
  // overrides are resolved after the new objects are there.
  ASSERT_EQ(a->points.size(), 3u);
  EXPECT_EQ(a->points[0]->gameObject().name, "C");
  EXPECT_EQ(a->points[1]->gameObject().name, "Tip");
  EXPECT_EQ(a->points[2]->gameObject().name, "A");
  // A field the override does not name keeps the base's value.
  EXPECT_FLOAT_EQ(a->speed, 1);
}

TEST_F(ContentTest, RowsAndBoxesBuildACopyAtEachPlace) {
  // A row without a step goes one unit at a time. From (0, 0) to (3, 4) the length is 5, so a step
  // of 2.5 gives three places, the middle one at (1.5, 2). The box gives 3 + 3 + 2 = 8 places, so
  // its corners are not built twice.
  struct Case {
    const char* entry;
    std::vector<Vec3> places;
  } cases[] = {
      {R"("row": {"from": [0, 0], "to": [0, -2]})", {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}}},
      {R"("row": {"from": [-8.4, 4.6], "to": [-6.4, 4.6]})", {{-8.4f, 4.6f, 0}, {-7.4f, 4.6f, 0}, {-6.4f, 4.6f, 0}}},
      {R"("row": {"from": [0, 0], "to": [3, 4], "step": 2.5})", {{0, 0, 0}, {1.5f, 2, 0}, {3, 4, 0}}},
      // The bottom and top rows pair by pair, then the sides pair by pair.
      {R"("box": {"from": [0, 0], "to": [2, 2]})",
       {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 2, 0}, {2, 0, 0}, {2, 2, 0}, {0, 1, 0}, {2, 1, 0}}},
  };
  Template("Post", R"({"tag": "Post", "components": [{"type": "Recorder"}]})");
  for (auto& c : cases) {
    // The case's text is spliced in as one more key of the child, so it must be a key and value
    // without outer braces.
    Scene("S", std::string(R"({"objects": [{"name": "Walls", "children": [{"template": "Post", )") + c.entry + "}]}]}");
    EXPECT_TRUE(Content::Validate(content).empty()) << c.entry;
    World& w = MakeWorld();
    w.LoadSceneNow("S");
    Transform& walls = w.Find("Walls")->transform();
    // A wrong count must stop the test here, since the loop uses the child index to read places.
    ASSERT_EQ(walls.childCount(), static_cast<int>(c.places.size())) << c.entry;
    for (int i = 0; i < walls.childCount(); ++i) {
      GameObject& post = walls.GetChild(i)->gameObject();
      // Copies are numbered from 0 in the order of places, so a changed order renames them.
      EXPECT_EQ(post.name, "Post" + std::to_string(i)) << c.entry;
      EXPECT_EQ(post.tag, "Post");
      EXPECT_EQ(post.transform().localPosition(), c.places[i]) << c.entry << " copy " << i;
    }
  }
}

TEST_F(ContentTest, AFaultIsReportedOnceAtTheFileThatHoldsIt) {
  // The reportedAt member names the file that must take the blame. In the first case four files
  // lead to one broken field, yet one error is wanted, at Broken; in the sixth the template is
  // fine and the scene that overrides it is at fault.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> templates, scenes;
    std::string reportedAt;
    std::string expected;
  } cases[] = {
      {"a broken field, used by a template, a derived template and a scene",
       {{"Broken", R"({"components": [{"type": "Holder", "speed": "fast"}]})"},
        {"User", R"({"children": [{"template": "Broken"}]})"},
        {"Derived", R"({"extends": "Broken"})"}},
       {{"S", R"({"objects": [{"template": "User"}, {"template": "Derived"}]})"}},
       "template Broken", "field 'speed'"},
      {"a cycle of two templates and a user of it",
       {{"A", R"({"extends": "B"})"}, {"B", R"({"children": [{"template": "A"}]})"}, {"User", R"({"extends": "A"})"}},
       {},
       "template A", "contains itself: A → B → A"},
      {"a broken base scene and the scene extending it",
       {},
       {{"Base", R"({"objects": [{"name": "X", "positon": [1, 2]}]})"}, {"Derived", R"({"extends": "Base"})"}},
       "scene Base", "object 'X': unknown key \"positon\""},
      {"a cycle of scenes",
       {},
       {{"S1", R"({"extends": "S2"})"}, {"S2", R"({"extends": "S1", "objects": []})"}},
       "scene S1", "scene 'S1' extends itself: S1 → S2 → S1"},
      {"an unknown base scene",
       {},
       {{"S", R"({"extends": "Nope"})"}},
       "scene S", "extends 'Nope', but no scene has that name"},
      {"an override in a scene of a template that is fine",
       {{"Fine", R"({"components": [{"type": "Holder"}]})"}},
       {{"S", R"({"objects": [{"template": "Fine", "set": {"Holder": {"sped": 1}}}]})"}},
       "scene S", "object 'Fine': component 'Holder': unknown field 'sped'"},
      {"an override path that leads nowhere",
       {{"Fine", R"({"components": [{"type": "Holder"}]})"},
        {"User", R"({"children": [{"template": "Fine", "set": {"Nope:Holder": {}}}]})"}},
       {},
       "template User", "object 'User/Fine': \"set\" 'Nope:Holder': no object at path 'Nope'"},
      {"a scene override without an object path",
       {},
       {{"Base", R"({"objects": [{"name": "X"}]})"}, {"S", R"({"extends": "Base", "set": {"position": [1, 1]}})"}},
       "scene S", "a scene has no root object"},
  };
  for (auto& c : cases) {
    content = std::make_shared<Content>();
    for (auto& [name, json] : c.templates) Template(name, json);
    for (auto& [name, json] : c.scenes) Scene(name, json);
    auto errors = Content::Validate(content);
    // A fault met again through a file that uses the broken one must not add an entry. If the
    // count is wrong, the first and last errors are printed.
    ASSERT_EQ(errors.size(), 1u) << c.label << ": " << (errors.empty() ? "" : errors[0] + " / " + errors.back());
    // The added colon keeps a longer name with the same start from matching.
    EXPECT_EQ(errors[0].rfind(c.reportedAt + ": ", 0), 0u) << c.label << ": " << errors[0];
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << c.label << ": " << errors[0];
  }
}

}  // namespace zirh::test
