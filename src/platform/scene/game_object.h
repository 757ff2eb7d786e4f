// GameObject: a named, tagged scene object on a layer, with a transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/object_pool.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace zirh {

class Component;
class World;
struct TypeInfo;

class GameObject {
  // First, so that what a frame reads most (the world and the transform's pose) shares the
  // object's first cache lines, apart from the names.
  World& world_;
  Transform transform_;

 public:
  ZIRH_POOLED_ALLOCATION
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag;
  int layer = 0;  // 0 to 31, named by the content's layer table

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date on every change of an active flag or a parent.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Marked for destruction at the end of this frame.
  bool pendingDestroy() const { return pendingDestroy_; }
  bool destroyed() const { return !token_->alive; }
  bool keptAcrossScenes() const { return keepAcrossScenes_; }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // On this object or its descendants, depth first; inactive ones only with includeInactive.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->gameObject().template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // On this object or the nearest ancestor that has one.
  template <class T> T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().template GetComponent<T>()) return c;
    return nullptr;
  }

  // Adds a component. On a live object its creation (and enabling) runs at once.
  Component& AddComponent(const TypeInfo& type);
  template <class T> T& AddComponent() { return static_cast<T&>(AddComponent(T::StaticType())); }

  const std::shared_ptr<LifeToken>& token() const { return token_; }

 private:
  friend class World;
  friend class Transform;
  friend class SceneBuilder;
  template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || activeInHierarchy())
      for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* c : transform_.children())
      c->gameObject().template CollectInChildren<T>(out, includeInactive);
  }
  void OnParentChanged();
  // Recomputes the active state in the hierarchy here and, where it changed, below.
  void RefreshActiveInHierarchy();
  // The active flag as the content sets it, before the object is live.
  void SetActiveSelfUnstarted(bool active);

  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> token_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool keepAcrossScenes_ = false;
  bool live_ = false;  // in the world with its lifecycle started
  uint64_t serial_ = 0;  // creation order
  size_t worldSlot_ = 0;  // index in the world's object list
};

}  // namespace zirh
