// Ref<T>: a weak reference to an object, its transform or one of its components, which reads as
// empty once the object has been destroyed.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <memory>

namespace zirh {

class GameObject;
class Transform;
class Component;

// Shared by an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

namespace detail {
const std::shared_ptr<LifeToken>& TokenOf(const GameObject* o);
const std::shared_ptr<LifeToken>& TokenOf(const Transform* t);
const std::shared_ptr<LifeToken>& TokenOf(const Component* c);

// Asks for `lines` cache lines from p on; never faults, even on null.
inline void PrefetchLines(const void* p, int lines) {
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) token_ = detail::TokenOf(p);
  }
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& o) : ptr_(o.ptr_), token_(o.token_) {}

  // The referenced thing, or null when it was never set or has been destroyed.
  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "Ref used after its object was destroyed");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  // Was set once, whether or not the object still exists.
  bool WasSet() const { return token_ != nullptr; }
  // Set to the same thing as o (or both never set), told without loading either.
  bool SameAs(const Ref& o) const { return ptr_ == o.ptr_ && token_ == o.token_; }
  // Starts loading the life token and what it refers to (a transform's pose; a component's first
  // line), without reading either; see Component::Prefetch.
  void Prefetch() const {
    __builtin_prefetch(token_.get());
    if constexpr (requires { T::kHotLines; })
      detail::PrefetchLines(ptr_, T::kHotLines);
    else
      __builtin_prefetch(ptr_);
  }
  void Reset() { ptr_ = nullptr; token_.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class U> friend class Ref;
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace zirh
