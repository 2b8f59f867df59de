#include "web/BoundedPool.h"

#include <chrono>

namespace web {

BoundedPool::BoundedPool(size_t threads, size_t queued, const std::atomic<bool>* stopping)
    : queued_(queued), stopping_(stopping) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

BoundedPool::~BoundedPool() { shutdown(); }

void BoundedPool::enqueue(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Woken now and then to see whether the server is stopping; a stopping server's last
  // connections are queued past the bound and served (or timed out) before it ends.
  while (tasks_.size() >= queued_ && !shutdown_ && !(stopping_ && *stopping_))
    room_.wait_for(lock, std::chrono::milliseconds(200));
  tasks_.push_back(std::move(fn));
  work_.notify_one();
}

void BoundedPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutdown_ && threads_.empty()) return;
    shutdown_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void BoundedPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return shutdown_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      room_.notify_one();
    }
    task();
  }
}

}  // namespace web
