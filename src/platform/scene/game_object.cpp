// GameObject activation and components.
#include "platform/scene/game_object.h"

#include "platform/scene/component.h"
#include "platform/scene/data_error.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh {

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(world), transform_(*this), token_(std::make_shared<LifeToken>()) {}

GameObject::~GameObject() { token_->alive = false; }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  if (wasActive != activeInHierarchy()) world_.OnActiveChanged(*this);
}

Component& GameObject::AddComponent(const TypeInfo& type) {
  if (!type.create) throw DataError("component '" + type.name + "' cannot be created");
  std::unique_ptr<Component> c = type.create();
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_.OnComponentAdded(ref);
  return ref;
}

void GameObject::OnParentChanged() {
  // Moving under an inactive parent (or out of one) changes what runs.
  if (live_) world_.OnActiveChanged(*this);
}

namespace detail {
const std::shared_ptr<LifeToken>& TokenOf(const GameObject* o) { return o->token(); }
const std::shared_ptr<LifeToken>& TokenOf(const Transform* t) { return t->gameObject().token(); }
const std::shared_ptr<LifeToken>& TokenOf(const Component* c) { return c->gameObject().token(); }
}  // namespace detail

}  // namespace zirh
