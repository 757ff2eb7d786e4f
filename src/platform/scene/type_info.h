// Reflection of component types: each component lists its fields, bindable operations and remote
// calls once, in a Describe function; the content loader sets fields by name, widgets call
// operations by name and the room service dispatches remote calls by wire name.
//
//   class HealthBar : public Component {
//     ZIRH_COMPONENT(HealthBar)
//     Ref<Slider> slider;
//     void SetMaxHealth(float health);
//   };
//   void HealthBar::Describe(TypeBuilder<HealthBar>& t) {
//     t.Field("slider", &HealthBar::slider).Operation("SetMaxHealth", &HealthBar::SetMaxHealth);
//   }
//   ZIRH_REGISTER_COMPONENT(HealthBar, Component)
//
// This header is what a class declaration needs; the .cpp that describes and registers a type
// includes platform/scene/type_builder.h, which brings the builders and the field readers.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/value.h"

namespace zirh {

class Component;
class GameObject;
class Transform;
class FieldReader;
template <class T, class = void> struct FieldCodec;
template <class T> class FieldList;
template <class C> class TypeBuilder;
// Names for an enumeration's values, so data may write "Blue" instead of 0; a header that
// declares an enumeration specialises it beside it (field_codec.h holds the unnamed default).
template <class E> struct EnumNames;

struct FieldInfo {
  std::string name;
  // Reads the JSON value into the field of the object (a pointer to the declaring type).
  std::function<void(void* object, const nlohmann::json& value, FieldReader& reader)> read;
  // Reference fields of components (a Ref to an object, its transform or a component): the
  // object referred to now, or null. Empty for every other field.
  std::function<GameObject*(const Component& owner)> referenced;
};

// A bindable operation or a remote call: a name and an invoker that checks the arguments.
struct MethodInfo {
  std::string name;
  size_t arity = 0;
  // Returns false and fills error when the arguments do not fit the parameters.
  std::function<bool(Component& target, std::span<const Value> args, std::string& error)> invoke;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> operations;
  std::vector<MethodInfo> rpcs;

  // Lookups walk the base types too.
  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindOperation(std::string_view op) const;
  const MethodInfo* FindRpc(std::string_view wireName) const;
  bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  void Add(const TypeInfo& type);
  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;

 private:
  std::vector<const TypeInfo*> types_;
};

}  // namespace zirh

// HandlesTriggerStay, PrefetchesAhead and FrameHooks: whether the class or a base between it and Component
// overrides those calls, read from the types of the members they name.
#define ZIRH_COMPONENT(Class)                                                 \
 public:                                                                      \
  static const ::zirh::TypeInfo& StaticType();                                \
  const ::zirh::TypeInfo& Type() const override { return StaticType(); }     \
  bool HandlesTriggerStay() const override {                                  \
    return !std::is_same_v<decltype(&Class::OnTriggerStay), void (::zirh::Component::*)(::zirh::Collider2D&)>; \
  }                                                                           \
  bool PrefetchesAhead() const override {                                     \
    return !std::is_same_v<decltype(&Class::Prefetch), void (::zirh::Component::*)(::zirh::FrameHook) const>; \
  }                                                                           \
  unsigned FrameHooks() const override {                                      \
    using Plain = void (::zirh::Component::*)();                              \
    return (std::is_same_v<decltype(&Class::FixedUpdate), Plain> ? 0u : 1u << ::zirh::kFixedUpdateHook) | \
           (std::is_same_v<decltype(&Class::Update), Plain> ? 0u : 1u << ::zirh::kUpdateHook) |           \
           (std::is_same_v<decltype(&Class::LateUpdate), Plain> ? 0u : 1u << ::zirh::kLateUpdateHook);    \
  }                                                                           \
  static void Describe(::zirh::TypeBuilder<Class>& t);

#define ZIRH_RECORD(Record) static void Describe(::zirh::FieldList<Record>& t);

