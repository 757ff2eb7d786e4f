// Reading fields from data, and the errors bad data gets.
#include "platform/scene/content.h"

#include "platform/scene/type_builder.h"
#include "scene_fixture.h"

namespace zirh::test {

enum class Kind { Small, Large };

struct Entry {
  std::string label;
  int amount = 0;
  ZIRH_RECORD(Entry)
};
void Entry::Describe(FieldList<Entry>& t) { t.Field("label", &Entry::label).Field("amount", &Entry::amount); }

class Holder : public Component {
  ZIRH_COMPONENT(Holder)
 public:
  Kind kind = Kind::Small;
  float speed = 0;
  Vec3 offset;
  Color tint;
  std::vector<std::string> tags;
  std::vector<Entry> entries;
  std::vector<Ref<Transform>> points;
  Ref<Recorder> recorder;
  TemplateRef effect;
  int calls = 0;
  void Poke(int n) { calls += n; }
};
}  // namespace zirh::test

template <> struct zirh::EnumNames<zirh::test::Kind> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Small", "Large"};
};

namespace zirh::test {
void Holder::Describe(TypeBuilder<Holder>& t) {
  t.Field("kind", &Holder::kind)
      .Field("speed", &Holder::speed)
      .Field("offset", &Holder::offset)
      .Field("tint", &Holder::tint)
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
    "components": [{"type": "Holder", "kind": "Large", "speed": 2.5, "offset": [1, 2], "tint": "#ff000080",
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
  EXPECT_EQ(h->tags[1], "Enemy/Turret");
  EXPECT_EQ(h->entries[0].amount, 3);
  ASSERT_EQ(h->points.size(), 2u);
  EXPECT_EQ(h->points[1]->gameObject().name, "P2");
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
  };
  for (auto& c : cases) {
    content = std::make_shared<Content>();
    Template("Bad", c.json);
    auto errors = Content::Validate(content);
    ASSERT_EQ(errors.size(), 1u) << c.json;
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].rfind("template Bad: ", 0), 0u) << errors[0];
    World& w = MakeWorld();
    EXPECT_EQ(w.Instantiate("Bad"), nullptr);
    EXPECT_TRUE(w.log().Contains(c.expected, LogLevel::Error));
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
  EXPECT_EQ(h->points[0]->gameObject().name, "Target");
  EXPECT_EQ(h->points[1]->gameObject().name, "Tip");
  EXPECT_EQ(w.Find("Thing")->transform().position(), Vec3(3, 4, 0));
}

}  // namespace zirh::test
