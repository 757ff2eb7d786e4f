// Worker threads taking connections from a bounded queue.
#include "backend/bounded_thread_pool.h"

namespace zirh::server {

BoundedThreadPool::BoundedThreadPool(int threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

BoundedThreadPool::~BoundedThreadPool() { shutdown(); }

void BoundedThreadPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  spaceFree_.wait(lock, [&] { return jobs_.size() < maxQueued_ || stopping_; });
  jobs_.push_back(std::move(job));
  jobReady_.notify_one();
}

void BoundedThreadPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  jobReady_.notify_all();
  spaceFree_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void BoundedThreadPool::Work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      // Jobs own their sockets, so queued ones still run (and close them) when stopping.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      spaceFree_.notify_one();
    }
    job();
  }
}

}  // namespace zirh::server
