// The HTTP server's worker pool, with a bounded queue so a flood of connections waits in the
// kernel's backlog instead of growing memory without end.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace zirh::server {

class BoundedThreadPool : public httplib::TaskQueue {
 public:
  BoundedThreadPool(int threads, std::size_t maxQueued);
  ~BoundedThreadPool() override;

  // Blocks the accepting thread while the queue is full.
  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void Work();

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::condition_variable spaceFree_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zirh::server
