// The registry of component types and lookups along base types.
#include "platform/scene/type_info.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/game_object.h"
#include "platform/scene/type_builder.h"

namespace zirh {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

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

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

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

std::string JsonKind(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "text \"" + j.get<std::string>() + "\"";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "the number " + j.dump();
  }
}

bool ParseColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1, 6), nullptr, 16));
    float a = s.size() == 9 ? static_cast<float>(std::stoul(s.substr(7, 2), nullptr, 16)) / 255.0f : 1.0f;
    out = Color::FromHex(rgb, a);
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& e : j)
      if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
  }
  return false;
}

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
