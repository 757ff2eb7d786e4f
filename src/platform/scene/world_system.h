// WorldSystem: a platform module's hooks into one world's frame (network delivery, physics,
// rendering), registered as a service of the world.
#pragma once

#include <span>

namespace zirh {

class Component;
class GameObject;

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // Start of the frame: deliver network messages.
  virtual void BeginFrame() {}
  // One fixed step, after the components' fixed-step calls: the physics step and its notifications.
  virtual void FixedStep(float /*h*/) {}
  // After the frame's destruction: render.
  virtual void EndFrame() {}
  // A tree was built (from a template or a scene), fields set, before any creation call.
  virtual void OnObjectsBuilt(std::span<GameObject* const> /*objectsInOrder*/, bool /*fromScene*/) {}
  // A component was added to an object already built (not during building).
  virtual void OnComponentAdded(Component& /*component*/) {}
  // The object is being destroyed: its components' OnDestroy have run.
  virtual void OnObjectDestroyed(GameObject& /*object*/) {}
  // Lower runs first within each hook.
  virtual int order() const { return 0; }
};

}  // namespace zirh
