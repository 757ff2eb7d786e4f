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
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/ref.h"
#include "platform/scene/rpc_names.h"
#include "platform/scene/value.h"

namespace zirh {

class Component;
class GameObject;
class Transform;
class FieldReader;
template <class T, class = void> struct FieldCodec;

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

// Field lists of plain records (e.g. the entries of a table inside a component).
template <class T> class FieldList {
 public:
  explicit FieldList(std::vector<FieldInfo>& fields) : fields_(fields) {}
  template <class F, class Owner>
    requires std::is_base_of_v<Owner, T>
  FieldList& Field(const char* name, F Owner::*member);

 protected:
  std::vector<FieldInfo>& fields_;
};

template <class C> class TypeBuilder : public FieldList<C> {
 public:
  explicit TypeBuilder(TypeInfo& info) : FieldList<C>(info.fields), info_(info) {}

  template <class F, class Owner>
    requires std::is_base_of_v<Owner, C>
  TypeBuilder& Field(const char* name, F Owner::*member) {
    FieldList<C>::Field(name, member);
    return *this;
  }
  // An operation that widgets and buttons may call by name.
  template <class Owner, class... A>
    requires std::is_base_of_v<Owner, C>
  TypeBuilder& Operation(const char* name, void (Owner::*fn)(A...)) {
    info_.operations.push_back(MakeMethod(name, fn));
    return *this;
  }
  // A remote call, by its wire name; senders that name the member find the wire name here.
  template <class Owner, class... A>
    requires std::is_base_of_v<Owner, C>
  TypeBuilder& Rpc(const char* wireName, void (Owner::*fn)(A...)) {
    info_.rpcs.push_back(MakeMethod(wireName, fn));
    RpcNames<void (Owner::*)(A...)>::Add(fn, wireName);
    return *this;
  }

 private:
  template <class Owner, class... A> static MethodInfo MakeMethod(const char* name, void (Owner::*fn)(A...));
  TypeInfo& info_;
};

// Records described with ZIRH_RECORD can be fields (a JSON object of their fields).
template <class T>
concept DescribedRecord = requires(FieldList<T>& l) { T::Describe(l); };

namespace detail {

template <class C> const TypeInfo* BaseTypeOf() {
  if constexpr (std::is_same_v<C, Component>) return nullptr;
  else return &C::StaticType();
}

template <class C> const TypeInfo* BuildType(const char* name, const TypeInfo* base) {
  auto* info = new TypeInfo;  // lives for the whole program, like the type itself
  info->name = name;
  info->base = base;
  if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
    info->create = [] { return std::unique_ptr<Component>(new C()); };
  TypeBuilder<C> builder(*info);
  C::Describe(builder);
  return info;
}

template <class C> struct TypeRegistrar {
  TypeRegistrar() { TypeRegistry::Get().Add(C::StaticType()); }
};

template <class A> using Param = std::remove_cvref_t<A>;

template <class F> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
GameObject* ObjectOf(GameObject* object);
GameObject* ObjectOf(Transform* transform);
GameObject* ObjectOf(Component* component);

template <class Tuple, size_t... I>
bool ReadArgs([[maybe_unused]] std::span<const Value> args, [[maybe_unused]] Tuple& values,
              [[maybe_unused]] size_t& bad, std::index_sequence<I...>) {
  bool ok = true;
  ((ok = ok && (ValueAs(args[I], std::get<I>(values)) || (bad = I, false))), ...);
  return ok;
}

}  // namespace detail

template <class C>
template <class Owner, class... A>
MethodInfo TypeBuilder<C>::MakeMethod(const char* name, void (Owner::*fn)(A...)) {
  MethodInfo m;
  m.name = name;
  m.arity = sizeof...(A);
  m.invoke = [fn, name = std::string(name)](Component& target, std::span<const Value> args, std::string& error) {
    if (args.size() != sizeof...(A)) {
      error = name + " takes " + std::to_string(sizeof...(A)) + " arguments, got " + std::to_string(args.size());
      return false;
    }
    std::tuple<detail::Param<A>...> values;
    size_t bad = 0;
    if (!detail::ReadArgs(args, values, bad, std::index_sequence_for<A...>{})) {
      error = name + ": argument " + std::to_string(bad + 1) + " has the wrong type (" + ValueTypeName(args[bad]) + ")";
      return false;
    }
    std::apply([&](auto&... v) { (static_cast<C&>(target).*fn)(v...); }, values);
    return true;
  };
  return m;
}

}  // namespace zirh

#define ZIRH_COMPONENT(Class)                                                 \
 public:                                                                      \
  static const ::zirh::TypeInfo& StaticType();                                \
  const ::zirh::TypeInfo& Type() const override { return StaticType(); }     \
  static void Describe(::zirh::TypeBuilder<Class>& t);

#define ZIRH_REGISTER_COMPONENT(Class, Base)                                                     \
  const ::zirh::TypeInfo& Class::StaticType() {                                                  \
    static const ::zirh::TypeInfo* info = ::zirh::detail::BuildType<Class>(#Class, ::zirh::detail::BaseTypeOf<Base>()); \
    return *info;                                                                                \
  }                                                                                              \
  namespace {                                                                                    \
  const ::zirh::detail::TypeRegistrar<Class> zirhRegistrar##Class;                              \
  }

#define ZIRH_RECORD(Record) static void Describe(::zirh::FieldList<Record>& t);

#include "platform/scene/field_codec.h"

namespace zirh {
template <class T>
template <class F, class Owner>
  requires std::is_base_of_v<Owner, T>
FieldList<T>& FieldList<T>::Field(const char* name, F Owner::*member) {
  FieldInfo& field = fields_.emplace_back();
  field.name = name;
  field.read = [member](void* object, const nlohmann::json& value, FieldReader& reader) {
    FieldCodec<F>::Read(value, static_cast<T*>(object)->*member, reader);
  };
  if constexpr (detail::IsRef<F>::value && std::is_base_of_v<Component, T>)
    field.referenced = [member](const Component& owner) -> GameObject* {
      auto* target = (static_cast<const T&>(owner).*member).get();
      return target ? detail::ObjectOf(target) : nullptr;
    };
  return *this;
}
}  // namespace zirh
