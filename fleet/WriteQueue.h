#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class QSocketNotifier;

// A thread of a fleet run that writes what its machines leave behind: snapshots and OUT
// files, history points, service records (a run has a few). A write can take seconds (a history another program
// holds locked, a slow disk); on the event loop the machines share it would hold up every
// machine's replies. Work runs in the order posted. The completions come back through an
// eventfd the loop watches and a deque under a standard lock: no Qt object crosses threads,
// so that ThreadSanitizer sees every hand-over.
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
  void RunCompletions();

  int wakeFd_ = -1;  // eventfd: completions wait
  std::unique_ptr<QSocketNotifier> notifier_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs_;
  std::vector<std::function<void()>> completions_;
  bool stop_ = false;
  std::thread thread_;  // last: started once everything above is there
};
