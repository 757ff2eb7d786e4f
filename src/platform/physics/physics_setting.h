// PhysicsSetting: a public setting of a body or a collider that reads as its value and, when a new
// value is written, tells its component, which has the physics world apply it at the next step.
// The step then looks only at what was written instead of comparing every setting of every body.
#pragma once

#include "platform/scene/field_codec.h"

namespace zirh {

// Owner has a private SettingChanged() that marks its body or collider for the next step.
template <class Owner, class T> class PhysicsSetting {
 public:
  PhysicsSetting(Owner& owner, T value) : owner_(owner), value_(value) {}
  // A copy (a lambda returning the setting) reads the same; written, it would mark the same owner.
  PhysicsSetting(const PhysicsSetting&) = default;

  PhysicsSetting& operator=(const T& value) {
    if (value_ == value) return *this;
    value_ = value;
    owner_.SettingChanged();
    return *this;
  }
  PhysicsSetting& operator=(const PhysicsSetting& other) { return *this = other.value_; }

  operator const T&() const { return value_; }
  const T& value() const { return value_; }

 private:
  Owner& owner_;
  T value_;
};

// Data sets a setting through its assignment, like game code does.
template <class Owner, class T> struct FieldCodec<PhysicsSetting<Owner, T>> {
  static void Read(const nlohmann::json& j, PhysicsSetting<Owner, T>& out, FieldReader& r) {
    T value = out.value();
    FieldCodec<T>::Read(j, value, r);
    out = value;
  }
};

}  // namespace zirh
