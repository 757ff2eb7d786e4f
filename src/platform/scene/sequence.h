// Timed sequences as C++20 coroutines: wait seconds of game time, one frame, until a condition,
// or for a child sequence. A sequence is started on a component and ends with its object.
//
//   Sequence Reload(float time) { isReloading = true; co_await Wait(time); isReloading = false; }
//   StartSequence(Reload(reloadTime));
//
// Pass coroutine parameters by value, and bind a capturing lambda to a local before co_await-ing
// Until on it (g++ 12 miscompiles both otherwise).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace zirh {

class World;
struct SequenceState;

class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    SequenceState* state = nullptr;   // shared by the whole chain of nested sequences
    std::coroutine_handle<> continuation;  // the sequence awaiting this one
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  ~Sequence() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Awaiting a sequence runs it at once and resumes the caller when it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}

 private:
  friend class SequenceScheduler;
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Suspends for this many seconds of game time (at least until the next frame).
struct Wait {
  double seconds;
  explicit Wait(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Suspends until the next frame's sequence step.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Suspends until the condition holds; it is tested once per frame, from the next frame on.
struct Until {
  std::function<bool()> condition;
  explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// Identifies a started sequence, to stop it early.
struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace zirh
