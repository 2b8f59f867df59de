#pragma once
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// The one thread of a fleet run that writes what its machines leave behind: snapshots,
// history points and service records. A write can take seconds (a history another program
// holds locked, a slow disk); on the event loop the machines share it would hold up every
// machine's replies. Work runs in the order posted.
class WriteQueue {
 public:
  // Made on the thread of the event loop the completions are to run on.
  WriteQueue();
  // Drain() first, when it has not been called.
  ~WriteQueue();
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // `work` runs on the queue's thread after everything posted before it; `done`, when given,
  // runs afterwards on the event loop's thread.
  void Post(std::function<void()> work, std::function<void()> done = {});
  // From any thread: `fn` runs on the event loop's thread (a failure to tell, say).
  void OnLoop(std::function<void()> fn);
  // Event loop's thread: runs everything posted, ends the thread, and runs the completions
  // still waiting. Nothing may be posted afterwards.
  void Drain();

 private:
  void Loop();

  QObject context_;  // the completions are queued to it
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs_;
  bool stop_ = false;
  std::thread thread_;  // last: started once everything above is there
};
