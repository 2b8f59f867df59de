/*
 * Runs posted work on one background thread in posting order and hands each completion back to the
 * thread that built the queue. Post queues a work/done pair and wakes Loop, which runs the work
 * and passes `done` to OnLoop. OnLoop queues it and pokes the eventfd, whose notifier calls
 * RunCompletions on the loop's thread. Drain sets stop_, lets the thread finish every queued job,
 * joins it, then runs the completions left.
 */
#include "fleet/WriteQueue.h"

#include <QSocketNotifier>
#include <unistd.h>

#include "serial/WakeFd.h"

WriteQueue::WriteQueue() {
  wakeFd_ = serialcore::NewWakeFd();
  notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { RunCompletions(); });
  thread_ = std::thread([this] { Loop(); });
}

WriteQueue::~WriteQueue() {
  Drain();
  // The notifier goes before the eventfd it watches is closed.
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
  serialcore::Poke(wakeFd_);
}

void WriteQueue::RunCompletions() {
  serialcore::TakeWakes(wakeFd_);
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
      // The queue is only empty here once stop_ is set, so the thread ends only after every job
      // posted before Drain has run.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.first();
    job.first = nullptr;  // what the work held goes here, on this thread
    if (job.second) OnLoop(std::move(job.second));
  }
}
