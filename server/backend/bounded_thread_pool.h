// Worker threads for the slow part of requests (store reads and writes, password hashes), with a
// bounded queue: when it is full the caller refuses the work at once instead of growing memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zirh::server {

class BoundedThreadPool {
 public:
  BoundedThreadPool(int threads, std::size_t maxQueued);
  ~BoundedThreadPool();
  BoundedThreadPool(const BoundedThreadPool&) = delete;
  BoundedThreadPool& operator=(const BoundedThreadPool&) = delete;

  // Queues `job`; false (and the job dropped) when the queue is full or the pool stopping.
  bool TryPost(std::function<void()> job);
  // Runs what is queued, then joins the threads.
  void Shutdown();

 private:
  void Work();

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zirh::server
