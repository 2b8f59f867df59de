#include "fleet/WriteQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

WriteQueue::WriteQueue() : thread_([this] { Loop(); }) {}

WriteQueue::~WriteQueue() { Drain(); }

void WriteQueue::Post(std::function<void()> work, std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    jobs_.emplace_back(std::move(work), std::move(done));
  }
  wake_.notify_one();
}

void WriteQueue::OnLoop(std::function<void()> fn) {
  QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

void WriteQueue::Drain() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  // What the last writes had to tell.
  QCoreApplication::sendPostedEvents(&context_, QEvent::MetaCall);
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
    if (job.second) OnLoop(std::move(job.second));
  }
}
