// A request running on a worker thread: a done flag, an error kind and a result that the game
// thread polls once per frame, e.g. from a timed sequence with co_await Until(...IsDone()).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/cloud/cloud_error.h"

namespace zirh {

// The result of a request that returns nothing.
struct Unit {};

template <class T>
class Task {
 public:
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // Done and failed; Error() says how.
  bool Failed() const { return IsDone() && error_ != CloudError::None; }
  // Read these only once IsDone() is true.
  CloudError Error() const { return error_; }
  const std::string& ErrorMessage() const { return message_; }
  const T& Result() const { return result_; }

  // Worker side: each task completes exactly once.
  void Complete(T result) {
    result_ = std::move(result);
    done_.store(true, std::memory_order_release);
  }
  void Fail(CloudError error, std::string message) {
    error_ = error;
    message_ = std::move(message);
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  CloudError error_ = CloudError::None;
  std::string message_;
  T result_{};
};

template <class T>
using TaskPtr = std::shared_ptr<Task<T>>;

}  // namespace zirh
