// A world over in-memory content for the physics tests, and a component that records the physics
// notifications its object receives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/collision_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/scene/content.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"
#include "tests/support/content_text.h"

namespace zirh::test {

struct ContactEvent {
  std::string text;  // "<object>.<kind>(<other object>)"
  int64_t frame = 0;
  bool duringStep = false;  // Box2D was stepping when it arrived (it never should be)
  Collision2D collision;
};

inline std::vector<ContactEvent>& Events() {
  static std::vector<ContactEvent> events;
  return events;
}

// The recorded texts, optionally only those starting with prefix ("Zone.").
inline std::vector<std::string> Texts(const std::string& prefix = {}) {
  std::vector<std::string> out;
  for (auto& e : Events())
    if (e.text.compare(0, prefix.size(), prefix) == 0) out.push_back(e.text);
  return out;
}

inline size_t CountOf(const std::string& text) {
  size_t n = 0;
  for (auto& e : Events()) n += e.text == text;
  return n;
}

class ContactRecorder : public Component {
  ZIRH_COMPONENT(ContactRecorder)
 public:
  std::string spawnOnCollision;  // a template instantiated from inside the notification
  void OnCollisionEnter(const Collision2D& c) override {
    Note("collision", c.gameObject().name, c);
    if (!spawnOnCollision.empty()) world().Instantiate(spawnOnCollision, Vec3(0, 50, 0));
  }
  void OnTriggerEnter(Collider2D& o) override { Note("enter", o.gameObject().name); }
  void OnTriggerStay(Collider2D& o) override { Note("stay", o.gameObject().name); }
  void OnTriggerExit(Collider2D& o) override { Note("exit", o.gameObject().name); }

 private:
  void Note(const char* kind, const std::string& other, const Collision2D& c = {}) {
    Events().push_back({gameObject().name + "." + kind + "(" + other + ")", world().clock().frameCount(),
                        PhysicsWorld::Of(world()).stepping(), c});
  }
};

struct PhysicsFixture : ::testing::Test {
  static constexpr float h = FrameClock::kFixedStep;
  std::shared_ptr<Content> content = std::make_shared<Content>();
  std::unique_ptr<World> world;

  void SetUp() override { Events().clear(); }
  void TearDown() override { world.reset(); }

  World& MakeWorld() {
    world = std::make_unique<World>(content, 1, "physics");
    world->log().echo = false;
    return *world;
  }
  PhysicsWorld& physics() { return PhysicsWorld::Of(*world); }
  void Template(const std::string& name, const std::string& json) { AddTemplateText(*content, name, json); }
  // An instance of the template, renamed so the recorded events tell instances apart.
  GameObject& Spawn(const std::string& templateName, Vec2 at, std::string name = {}, float rotation = 0) {
    GameObject* o = world->Instantiate(templateName, Vec3(at), rotation);
    EXPECT_NE(o, nullptr) << "cannot instantiate " << templateName;
    if (!name.empty()) o->name = std::move(name);
    return *o;
  }
  // Frames of one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world->Frame(h);
  }
  // Steps until the text is recorded (at most max steps); false if it never was.
  bool StepUntil(const std::string& text, int max = 500) {
    for (int i = 0; i < max; ++i) {
      if (CountOf(text)) return true;
      world->Frame(h);
    }
    return CountOf(text) > 0;
  }
};

// Templates most tests use: a free dynamic ball, a static wall post (a lone collider) and a trigger zone.
inline void AddCommonTemplates(PhysicsFixture& f) {
  f.Template("Ball", R"({"components": [{"type": "Rigidbody2D", "angularDrag": 0},
                                        {"type": "CircleCollider2D", "radius": 0.5}, {"type": "ContactRecorder"}]})");
  f.Template("Post", R"({"components": [{"type": "CircleCollider2D", "radius": 0.5}, {"type": "ContactRecorder"}]})");
  f.Template("Zone", R"({"components": [{"type": "CircleCollider2D", "radius": 1, "isTrigger": true},
                                        {"type": "ContactRecorder"}]})");
}

}  // namespace zirh::test
