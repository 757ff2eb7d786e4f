// Conversions of the typed value.
#include "platform/scene/value.h"

namespace zirh {

// The cases follow the order of the alternatives in Value, so reordering that variant means
// reordering them too.
const char* ValueTypeName(const Value& v) {
  switch (v.index()) {
    case 0: return "int";
    case 1: return "float";
    case 2: return "bool";
    case 3: return "string";
    default: return "vector";
  }
}

namespace detail {
// On a mismatch out keeps its old value, here and in the other readers.
bool ValueOf<int>::Get(const Value& v, int& out) {
  if (auto* p = std::get_if<int32_t>(&v)) { out = *p; return true; }
  return false;
}
bool ValueOf<float>::Get(const Value& v, float& out) {
  if (auto* p = std::get_if<float>(&v)) { out = *p; return true; }
  // An int32_t of 3 reads as 3.0f. Beyond 2^24 a float cannot hold each integer, so large values
  // are rounded.
  if (auto* p = std::get_if<int32_t>(&v)) { out = static_cast<float>(*p); return true; }
  return false;
}
// Numbers are refused, even 0 and 1.
bool ValueOf<bool>::Get(const Value& v, bool& out) {
  if (auto* p = std::get_if<bool>(&v)) { out = *p; return true; }
  return false;
}
bool ValueOf<std::string>::Get(const Value& v, std::string& out) {
  if (auto* p = std::get_if<std::string>(&v)) { out = *p; return true; }
  return false;
}
bool ValueOf<Vec3>::Get(const Value& v, Vec3& out) {
  if (auto* p = std::get_if<Vec3>(&v)) { out = *p; return true; }
  return false;
}
}  // namespace detail

}  // namespace zirh
