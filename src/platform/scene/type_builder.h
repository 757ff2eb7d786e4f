// The machinery that describes and registers component types: the builders a Describe function
// fills, the invokers of operations and remote calls, and ZIRH_REGISTER_COMPONENT. Included by the
// .cpp files that describe types; class declarations need only platform/scene/type_info.h.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/field_codec.h"
#include "platform/scene/ref.h"
#include "platform/scene/rpc_names.h"
#include "platform/scene/type_info.h"
#include "platform/scene/value.h"

namespace zirh {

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

// Out of line, so that the list's growth is compiled once and not in every describing file.
void AddField(std::vector<FieldInfo>& fields, FieldInfo field);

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

#define ZIRH_REGISTER_COMPONENT(Class, Base)                                                     \
  const ::zirh::TypeInfo& Class::StaticType() {                                                  \
    static const ::zirh::TypeInfo* info = ::zirh::detail::BuildType<Class>(#Class, ::zirh::detail::BaseTypeOf<Base>()); \
    return *info;                                                                                \
  }                                                                                              \
  namespace {                                                                                    \
  const ::zirh::detail::TypeRegistrar<Class> zirhRegistrar##Class;                              \
  }

namespace zirh {
template <class T>
template <class F, class Owner>
  requires std::is_base_of_v<Owner, T>
FieldList<T>& FieldList<T>::Field(const char* name, F Owner::*member) {
  FieldInfo field;
  field.name = name;
  field.read = [member](void* object, const nlohmann::json& value, FieldReader& reader) {
    FieldCodec<F>::Read(value, static_cast<T*>(object)->*member, reader);
  };
  if constexpr (detail::IsRef<F>::value && std::is_base_of_v<Component, T>)
    field.referenced = [member](const Component& owner) -> GameObject* {
      auto* target = (static_cast<const T&>(owner).*member).get();
      return target ? detail::ObjectOf(target) : nullptr;
    };
  detail::AddField(fields_, std::move(field));
  return *this;
}
}  // namespace zirh
