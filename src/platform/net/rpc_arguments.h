// The compile-time check of a remote call's arguments against its handler's parameters, and their
// conversion to the values the call carries (a detail of NetworkView::RPC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/scene/math.h"
#include "platform/scene/value.h"

namespace zirh::detail {

template <class... T> struct RpcTypes {};

template <class P>
inline constexpr bool kRpcCarries = std::is_same_v<P, int> || std::is_same_v<P, float> || std::is_same_v<P, bool> ||
                                    std::is_same_v<P, std::string> || std::is_same_v<P, Vec3>;

// An argument fits where the receiver would accept what it carries: integers of up to 32 bits
// also for a float, any number for a float, text for a string, and otherwise only the same type.
template <class P, class A> constexpr bool RpcArgumentFits() {
  using Arg = std::remove_cvref_t<A>;
  constexpr bool number = std::is_arithmetic_v<Arg> && !std::is_same_v<Arg, bool>;
  if constexpr (std::is_same_v<P, bool>) return std::is_same_v<Arg, bool>;
  else if constexpr (std::is_same_v<P, int>) return number && std::is_integral_v<Arg> && sizeof(Arg) <= sizeof(int32_t);
  else if constexpr (std::is_same_v<P, float>) return number;
  else if constexpr (std::is_same_v<P, std::string>)
    return !number && (std::is_convertible_v<A, std::string_view> || std::is_convertible_v<A, std::string>);
  else return std::is_same_v<Arg, P>;
}

// One argument; the compiler's note on a failure names its Index (from 0), Parameter and Argument.
template <std::size_t Index, class Parameter, class Argument> constexpr bool CheckRpcArgument() {
  static_assert(kRpcCarries<Parameter>,
                "remote call: the handler takes a parameter type that remote calls do not carry "
                "(they carry int, float, bool, std::string and Vec3)");
  static_assert(!kRpcCarries<Parameter> || RpcArgumentFits<Parameter, Argument>(),
                "remote call: an argument does not convert to the handler's parameter type");
  return true;
}

template <class... P, class... A, std::size_t... I>
constexpr bool CheckRpcArguments(RpcTypes<P...>, RpcTypes<A...>, std::index_sequence<I...>) {
  return (CheckRpcArgument<I, std::remove_cvref_t<P>, A>() && ...);
}

// The value an argument travels as: the handler's parameter type.
template <class P, class A> Value RpcValue(A&& argument) {
  if constexpr (std::is_same_v<P, std::string>) return Value(std::string(std::forward<A>(argument)));
  else return Value(static_cast<P>(argument));
}

}  // namespace zirh::detail
