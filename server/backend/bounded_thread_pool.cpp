// Worker threads taking jobs from a bounded queue.
#include "backend/bounded_thread_pool.h"

namespace zirh::server {

BoundedThreadPool::BoundedThreadPool(int threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

BoundedThreadPool::~BoundedThreadPool() { Shutdown(); }

bool BoundedThreadPool::TryPost(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= maxQueued_) return false;
    jobs_.push_back(std::move(job));
  }
  jobReady_.notify_one();
  return true;
}

void BoundedThreadPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  jobReady_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void BoundedThreadPool::Work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      // Queued jobs still run when stopping: each answers a request someone waits for.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace zirh::server
