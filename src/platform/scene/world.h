// World: one machine's game. Owns the objects and their components, runs the frame in its fixed
// order, and holds the clock, random draws, log, per-world singletons and platform services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/frame_clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/log.h"
#include "platform/scene/random.h"
#include "platform/scene/sequence_scheduler.h"
#include "platform/scene/world_system.h"

namespace zirh {

class Content;

struct SpawnParams {
  Vec3 position{};
  float rotation = 0;
  Transform* parent = nullptr;
  // Runs after the tree and its fields are set and before any creation call (network views).
  std::function<void(GameObject&)> beforeCreate;
};

class World {
 public:
  explicit World(std::shared_ptr<const Content> content, uint64_t seed = 1, std::string name = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const std::string& name() const { return name_; }
  const Content& content() const { return *content_; }
  const std::shared_ptr<const Content>& contentPtr() const { return content_; }
  FrameClock& clock() { return clock_; }
  const FrameClock& clock() const { return clock_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  SequenceScheduler& sequences() { return sequences_; }

  // Runs one frame of dt seconds: network delivery, first-frame calls, fixed steps (each with
  // the physics step and its notifications), every-frame calls, sequences, late calls, the scene
  // load asked for, destruction of what was marked, rendering.
  void Frame(float dt);
  // Frames of dt until the game time has advanced by seconds.
  void RunFor(double seconds, float dt = FrameClock::kFixedStep);

  // An empty live object.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // A live copy of a template; null (and an error in the log) when it cannot be built.
  GameObject* Instantiate(std::string_view templateName, const SpawnParams& params);
  GameObject* Instantiate(std::string_view templateName, Vec3 position = {}, float rotation = 0) {
    SpawnParams params;
    params.position = position;
    params.rotation = rotation;
    return Instantiate(templateName, params);
  }
  // Marks the object and its descendants for destruction at the end of the frame (or after
  // delay seconds of game time). Idempotent.
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(GameObject& object) { Destroy(&object); }
  void DontDestroyOnLoad(GameObject& object);

  // An active object by name, or by a path from a root object ("Canvas/DieText").
  GameObject* Find(std::string_view nameOrPath) const;
  std::vector<GameObject*> RootObjects() const;
  size_t objectCount() const;

  // Loads a scene at the end of this frame: every object not kept across scenes is destroyed.
  void LoadScene(std::string name);
  // Loads a scene at once (start-up and tests); throws DataError when it cannot be built.
  void LoadSceneNow(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }
  // The scene asked for in this frame, loaded at its end; empty when none.
  std::string pendingSceneName() const { return sceneRequested_ ? pendingScene_ : std::string(); }
  // After a scene's objects were created; with the scene's name.
  Event<const std::string&> sceneLoaded;

  // Per-world singletons: the Instance of a controller class.
  template <class T> T* GetInstance() const { return static_cast<T*>(FindInstance(typeid(T))); }
  template <class T> void SetInstance(T* instance) { SetInstanceOf(typeid(T), instance); }

  // Platform services (physics, room service, renderer...), created on first use.
  template <class T> T* FindService() const {
    const size_t slot = ServiceSlot<T>();
    return slot < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[slot]) : nullptr;
  }
  template <class T, class... A> T& Service(A&&... args) {
    if (T* s = FindService<T>()) return *s;
    auto owned = std::make_shared<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    AddService(ServiceSlot<T>(), std::move(owned));
    if constexpr (std::is_base_of_v<WorldSystem, T>) AddSystem(raw);
    return *raw;
  }

  // Trace of what happened (scene loads, spawns, removals, remote calls), one JSON object each.
  std::function<void(const nlohmann::json&)> traceSink;
  // Whether a sink is attached: hot paths build their entries only then.
  bool tracing() const { return static_cast<bool>(traceSink); }
  void Trace(nlohmann::json event) const;

 private:
  // The lookups behind the templates above, compiled once.
  Component* FindInstance(std::type_index type) const;
  void SetInstanceOf(std::type_index type, Component* instance);
  // Each service type gets a small number on first use: lookups, many per frame, index a vector
  // instead of hashing the type's name.
  static size_t NewServiceSlot();
  template <class T> static size_t ServiceSlot() {
    static const size_t slot = NewServiceSlot();
    return slot;
  }
  void AddService(size_t slot, std::shared_ptr<void> service);

  friend class GameObject;
  friend class Transform;
  friend class Component;
  friend class SceneBuilder;

  // Called by GameObject and Component.
  void OnActiveChanged(GameObject& object);
  void OnComponentAdded(Component& component);
  void OnEnabledChanged(Component& component);

  // Builds a template or scene tree; internal to the content loader.
  GameObject& NewObject(std::string name);
  void StartLifecycle(std::span<GameObject* const> objectsInOrder, bool fromScene);
  // Deletes a built tree that never started, without lifecycle calls.
  void DiscardUnstarted(GameObject& root);

  void AddSystem(WorldSystem* system);
  std::vector<WorldSystem*> Systems() const { return systems_; }
  void RunFirstFrames();
  void AddComponentSlot(Component& component);
  void QueueFirstFrame(Component& component);
  // Clears the destroyed component from the lists it sits in.
  void DropSlots(Component& component);
  template <class F> void ForEachRunning(FrameHook hook, F&& f);
  void ProcessTimedDestroys();
  void DestroyMarked();
  void DestroyNow(GameObject& object);
  void LoadPendingScene();
  void Awaken(GameObject& object);
  void Deactivate(GameObject& object);
  void Compact();

  std::string name_;
  std::shared_ptr<const Content> content_;
  FrameClock clock_;
  // Stamps for transform changes (Transform::version); one world's transforms never meet
  // another's, and a world runs on one thread at a time.
  uint64_t transformStamps_ = 0;
  Random random_;
  Log log_;
  SequenceScheduler sequences_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once destroyed
  // By frame hook, the components that have it; creation order; null once destroyed.
  std::vector<Component*> hooked_[kFrameHookCount];
  std::vector<Component*> pendingFirstFrame_;  // waiting for their first frame
  std::vector<Component*> firstFrameBatch_;    // having their first frame now
  bool inFirstFrames_ = false;
  std::vector<GameObject*> pendingDestroy_;
  struct TimedDestroy {
    double at;
    uint64_t order;  // due ones go in the order they were asked for
    Ref<GameObject> object;
  };
  // The heap's order: the earliest at the front, then the first asked for.
  static bool LaterDestroy(const TimedDestroy& a, const TimedDestroy& b);
  std::vector<TimedDestroy> timedDestroys_;  // a heap by LaterDestroy
  uint64_t nextTimedOrder_ = 0;
  std::string activeScene_;
  std::string pendingScene_;
  bool sceneRequested_ = false;
  uint64_t nextSerial_ = 1;
  size_t deadSlots_ = 0;
  std::unordered_map<std::type_index, Ref<Component>> instances_;
  std::vector<void*> serviceSlots_;  // by service slot; null where that service is not made
  struct OwnedService {
    size_t slot;
    std::shared_ptr<void> service;
  };
  std::vector<OwnedService> serviceOrder_;  // creation order
  std::vector<WorldSystem*> systems_;
  bool tearingDown_ = false;
};

}  // namespace zirh
