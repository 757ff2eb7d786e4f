// Event: a list of subscribers called in subscription order; unsubscribing is safe at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zirh {

template <class... A> class Event {
 public:
  using Id = uint64_t;
  Id Subscribe(std::function<void(A...)> f) {
    handlers_.push_back({++lastId_, std::move(f)});
    return lastId_;
  }
  void Unsubscribe(Id id) {
    for (auto& h : handlers_)
      if (h.first == id) h.second = nullptr;
  }
  void Invoke(A... args) {
    size_t n = handlers_.size();  // handlers added meanwhile wait for the next invocation
    for (size_t i = 0; i < n; ++i)
      if (handlers_[i].second) {
        auto f = handlers_[i].second;
        f(args...);
      }
    std::erase_if(handlers_, [](auto& h) { return !h.second; });
  }
  size_t size() const {
    size_t n = 0;
    for (auto& h : handlers_) n += h.second != nullptr;
    return n;
  }

 private:
  std::vector<std::pair<Id, std::function<void(A...)>>> handlers_;
  Id lastId_ = 0;
};

}  // namespace zirh
