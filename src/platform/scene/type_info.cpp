// The registry of component types and lookups along base types.
#include "platform/scene/type_info.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// The walk starts at the type itself and moves towards its bases, so a field described in a
// derived type hides one of the same name in a base. The pointer goes into the type's own vector,
// so it holds as long as no more fields are added there.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

// Follows the same nearest-first order as FindField, so a derived type can replace a base's
// operation by describing the same name.
const MethodInfo* TypeInfo::FindOperation(std::string_view op) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->operations)
      if (m.name == op) return &m;
  return nullptr;
}

const MethodInfo* TypeInfo::FindRpc(std::string_view wireName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->rpcs)
      if (m.name == wireName) return &m;
  return nullptr;
}

// Compares addresses, not names, which works because StaticType hands out the same TypeInfo on
// each call. A type counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// Built on first use, so registrars that run during static initialisation find it ready whatever
// order the files are initialised in.
TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

// Duplicates are told apart by address. Two different types sharing a name both stay in the list,
// and Find returns the one added first.
void TypeRegistry::Add(const TypeInfo& type) {
  if (std::find(types_.begin(), types_.end(), &type) == types_.end()) types_.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  for (auto* t : types_)
    if (t->name == name) return t;
  return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const { return types_; }

namespace detail {

void AddField(std::vector<FieldInfo>& fields, FieldInfo field) { fields.push_back(std::move(field)); }

GameObject* ObjectOf(GameObject* object) { return object; }
// Needs a transform that is not null; the reader made in FieldList::Field checks the target before
// it calls here.
GameObject* ObjectOf(Transform* transform) { return &transform->gameObject(); }
GameObject* ObjectOf(Component* component) { return &component->gameObject(); }

std::string JsonKind(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "text \"" + j.get<std::string>() + "\"";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    // Signed, unsigned and floating numbers all land here, so 3 becomes "the number 3".
    default: return "the number " + j.dump();
  }
}

// The object is the target itself, so there is no lookup that could fail and no error to report.
std::string ReferenceTarget(GameObject* o, Ref<GameObject>& out) {
  out = Ref<GameObject>(o);
  return {};
}

std::string ReferenceTarget(GameObject* o, Ref<Transform>& out) {
  out = Ref<Transform>(&o->transform());
  return {};
}

std::string ComponentMissing(GameObject* o, const char* typeName) {
  return "object '" + o->name + "' has no component " + typeName;
}

}  // namespace detail

}  // namespace zirh
