// A world over in-memory content, and a component that records its lifecycle calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "platform/scene/content.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"
#include "tests/support/content_text.h"

namespace zirh::test {

// Every Recorder appends "<object>.<hook>" here, so tests see the order across objects.
inline std::vector<std::string>& Calls() {
  // The static inside an inline function is one list for every file that includes this header. It
  // outlives a test, so SetUp empties it.
  static std::vector<std::string> calls;
  return calls;
}

class Recorder : public Component {
  ZIRH_COMPONENT(Recorder)
 public:
  int number = 0;
  Ref<GameObject> other;
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnFirstFrame() override { Note("first"); }
  void FixedUpdate() override { Note("fixed"); }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
  void OnDestroy() override { Note("destroy"); }
  // The name is read when the hook runs, so an object renamed after creation shows its new name in
  // later entries.
  void Note(const std::string& hook) { Calls().push_back(gameObject().name + "." + hook); }
};

struct SceneFixture : ::testing::Test {
  std::shared_ptr<Content> content = std::make_shared<Content>();
  std::unique_ptr<World> world;
  void SetUp() override { Calls().clear(); }
  // A second call replaces the world, so references into the earlier one must not be used
  // afterwards. Content is shared and stays as it was.
  World& MakeWorld(uint64_t seed = 1) {
    world = std::make_unique<World>(content, seed, "test");
    world->log().echo = false;
    return *world;
  }
  void Template(const std::string& name, const std::string& json) { AddTemplateText(*content, name, json); }
  void Scene(const std::string& name, const std::string& json) { AddSceneText(*content, name, json); }
  // The recorded calls matching a hook, in order.
  static std::vector<std::string> Only(const std::string& suffix) {
    // The size check in the loop keeps the subtraction from wrapping on entries shorter than the
    // suffix. Pass the dot too: ".first" matches "A.first" by its whole hook name.
    std::vector<std::string> out;
    for (auto& c : Calls())
      if (c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(c);
    return out;
  }
};

}  // namespace zirh::test
