#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace web {

// The server's connections are served by a fixed number of threads with a bounded queue:
// when it is full, the accepting thread waits, so further clients wait in the listen backlog
// (and are refused beyond it) instead of the process growing a thread or a task per client.
class BoundedPool : public httplib::TaskQueue {
 public:
  // stopping: set by the server before it stops, so that a wait for room ends.
  BoundedPool(size_t threads, size_t queued, const std::atomic<bool>* stopping);
  ~BoundedPool() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void Work();

  const size_t queued_;
  const std::atomic<bool>* stopping_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  bool shutdown_ = false;
};

}  // namespace web
