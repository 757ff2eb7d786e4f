// GameObject activation and components.
#include "platform/scene/game_object.h"

#include "platform/scene/component.h"
#include "platform/scene/data_error.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh {

// Keeps each object's effective active state cached, copies it into its components and tells the
// world when what runs may have changed. The flags are refreshed before the world is called, so it
// sees the new state. A shared life token lets references notice that the object is gone.
GameObject::GameObject(World& world, std::string n)
    : world_(world), transform_(*this), name(std::move(n)), token_(std::allocate_shared<LifeToken>(PoolAllocator<LifeToken>{})) {}

GameObject::~GameObject() { token_->alive = false; }

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  // Children depend only on their own flag and this one, so an unchanged state ends the walk.
  if (now == activeInHierarchy_) return;
  // Must be set before the recursion, because children read it from their parent.
  activeInHierarchy_ = now;
  for (auto& component : components_) component->objectActive_ = now;
  for (Transform* c : transform_.children()) c->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActiveSelfUnstarted(bool active) {
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  // Under an inactive parent only activeSelf_ changes, and the world is not called.
  if (wasActive != activeInHierarchy_) world_.OnActiveChanged(*this);
}

Component& GameObject::AddComponent(const TypeInfo& type) {
  if (!type.create) throw DataError("component '" + type.name + "' cannot be created");
  std::unique_ptr<Component> c = type.create();
  // The owner and active state are set before OnComponentAdded, which can run the component's
  // creation at once.
  c->object_ = this;
  c->objectActive_ = activeInHierarchy_;
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_.OnComponentAdded(ref);
  return ref;
}

void GameObject::OnParentChanged() {
  // Moving under an inactive parent (or out of one) changes what runs.
  RefreshActiveInHierarchy();
  if (live_) world_.OnActiveChanged(*this);
}

namespace detail {
const std::shared_ptr<LifeToken>& TokenOf(const GameObject* o) { return o->token(); }
const std::shared_ptr<LifeToken>& TokenOf(const Transform* t) { return t->gameObject().token(); }
const std::shared_ptr<LifeToken>& TokenOf(const Component* c) { return c->gameObject().token(); }
}  // namespace detail

}  // namespace zirh
