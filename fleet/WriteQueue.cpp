#include "fleet/WriteQueue.h"

#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <new>

WriteQueue::WriteQueue() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::bad_alloc();
  notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { RunCompletions(); });
  thread_ = std::thread([this] { Loop(); });
}

WriteQueue::~WriteQueue() {
  Drain();
  notifier_.reset();
  ::close(wakeFd_);
}

void WriteQueue::Post(std::function<void()> work, std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    jobs_.emplace_back(std::move(work), std::move(done));
  }
  wake_.notify_one();
}

void WriteQueue::OnLoop(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    completions_.push_back(std::move(fn));
  }
  const uint64_t one = 1;
  ssize_t r;
  do r = ::write(wakeFd_, &one, sizeof one);
  while (r < 0 && errno == EINTR);
}

void WriteQueue::RunCompletions() {
  uint64_t count;
  ssize_t r;
  do r = ::read(wakeFd_, &count, sizeof count);
  while (r < 0 && errno == EINTR);
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    due.swap(completions_);
  }
  for (const auto& fn : due) fn();
}

void WriteQueue::Drain() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  // What the last writes had to tell.
  RunCompletions();
}

void WriteQueue::Loop() {
  for (;;) {
    std::pair<std::function<void()>, std::function<void()>> job;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      wake_.wait(lk, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.first();
    job.first = nullptr;  // what the work held goes here, on this thread
    if (job.second) OnLoop(std::move(job.second));
  }
}
