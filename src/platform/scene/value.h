// The typed value that remote calls, spawn data and bindable operations carry.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/scene/math.h"

namespace zirh {

using Value = std::variant<int32_t, float, bool, std::string, Vec3>;
using Values = std::vector<Value>;

// The name of a value's type, for error messages and traces.
const char* ValueTypeName(const Value& v);

namespace detail {
template <class T> struct ValueOf;
template <> struct ValueOf<int> { static bool Get(const Value& v, int& out); };
template <> struct ValueOf<float> { static bool Get(const Value& v, float& out); };
template <> struct ValueOf<bool> { static bool Get(const Value& v, bool& out); };
template <> struct ValueOf<std::string> { static bool Get(const Value& v, std::string& out); };
template <> struct ValueOf<Vec3> { static bool Get(const Value& v, Vec3& out); };
}  // namespace detail

// Reads a value as T; an integer reads as a float, nothing else converts.
template <class T> bool ValueAs(const Value& v, T& out) { return detail::ValueOf<T>::Get(v, out); }

inline Value ToValue(int v) { return Value(static_cast<int32_t>(v)); }
inline Value ToValue(float v) { return Value(v); }
inline Value ToValue(double v) { return Value(static_cast<float>(v)); }
inline Value ToValue(bool v) { return Value(v); }
inline Value ToValue(const char* v) { return Value(std::string(v)); }
inline Value ToValue(std::string v) { return Value(std::move(v)); }
inline Value ToValue(Vec3 v) { return Value(v); }

}  // namespace zirh
