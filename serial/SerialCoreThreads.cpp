// The three background threads of an open port: receive events, dispatch, output.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "serial/PortLine.h"
#include "serial/SerialCore.h"
#include "serial/WakeFd.h"

namespace serialcore {

// Lets the opener, waiting in StartThread, go on. The name tells the threads apart in a
// profiler or `top -H`.
void SerialCore::ReportStarted(const char* name) {
  pthread_setname_np(pthread_self(), name);
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    ++started_;
  }
  startCv_.notify_all();
}

bool SerialCore::Stopping() {
  std::lock_guard<std::mutex> lk(dispMutex_);
  return stop_;
}

void SerialCore::ReceiveEventLoop() {
  ReportStarted("port-events");
  bool deviceGone = false;
  while (!Stopping()) {
    // A vanished device stays "readable" for ever; from then on only the wake-up counts.
    deviceGone = deviceGone || hungUp_;
    bool watchData;
    {
      std::lock_guard<std::mutex> lk(inMutex_);
      // With a full ring the bytes stay in the driver; looking at them again would spin.
      watchData = !inRing_.Full();
    }
    pollfd fds[2] = {{deviceGone ? -1 : fd_, static_cast<short>(watchData ? POLLIN : 0), 0},
                     {rxWake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(kPassPeriod);
      continue;
    }
    if (fds[1].revents & POLLIN) TakeWakes(rxWake_);
    const short ev = fds[0].revents;
    if (ev & (POLLHUP | POLLERR | POLLNVAL)) deviceGone = true;
    if (ev & (POLLIN | POLLHUP | POLLERR)) {
      // One pass of the dispatcher reads what is there (also what came just before a
      // hang-up); wait for it before looking again.
      std::unique_lock<std::mutex> lk(dispMutex_);
      if (stop_) break;
      eventPending_ = true;
      // Woken with the lock free, the dispatcher does not block on it at once.
      lk.unlock();
      dispCv_.notify_all();
      lk.lock();
      rxCv_.wait(lk, [&] { return !eventPending_ || stop_; });
    }
    if (deviceGone) hungUp_ = true;
  }
}

void SerialCore::DispatcherLoop() {
  ReportStarted("port-dispatch");
  for (;;) {
    bool event;
    {
      std::unique_lock<std::mutex> lk(dispMutex_);
      dispCv_.wait_for(lk, kPassPeriod, [&] { return stop_ || eventPending_ || kick_; });
      if (stop_) break;
      event = eventPending_;
      kick_ = false;
    }
    ReadDriver();
    StatusCheck();
    DataAvailCheck();
    GoneCheck();
    if (event) {
      std::lock_guard<std::mutex> lk(dispMutex_);
      eventPending_ = false;
    }
    rxCv_.notify_all();
    TimerCheck();
  }
}

void SerialCore::ReadDriver() {
  if (hungUp_) return;
  std::lock_guard<std::mutex> lk(inMutex_);
  for (;;) {
    const auto piece = inRing_.FreePiece();
    if (piece.second == 0) return;  // full: the rest waits in the driver
    const ssize_t r = line_->Read(piece.first, piece.second);
    if (r > 0) {
      inRing_.Commit(static_cast<size_t>(r));
      totalIn_ += static_cast<uint64_t>(r);
      // A read that left room took all there was: asking again would only be told so.
      // What comes later wakes the receive thread's poll.
      if (static_cast<size_t>(r) < piece.second) return;
      continue;
    }
    if (r == 0) return;
    // The far end has gone: stop reading from it.
    hungUp_ = true;
    return;
  }
}

bool SerialCore::Deliver(const Note& note) {
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    if (stop_ || inFlight_) return false;
    note_ = note;
    inFlight_ = true;
    noteTaken_ = false;
    abandoned_ = false;
  }
  bridge_.PostNotification();
  std::unique_lock<std::mutex> lk(dispMutex_);
  dispCv_.wait_for(lk, kDeliveryBound, [&] { return !inFlight_ || stop_; });
  if (!inFlight_) return true;
  // Not handled in time: go on without it. No other notification is delivered while
  // it is still running, and its bytes stay in the ring.
  if (!stop_) abandoned_ = true;
  return false;
}

void SerialCore::DataAvailCheck() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(dispMutex_);
      if (stop_ || inFlight_) return;
    }
    Note note;
    note.kind = NoteKind::DataAvail;
    {
      std::lock_guard<std::mutex> lk(inMutex_);
      const size_t count = inRing_.Count();
      // Due only when bytes wait and new ones came since a handler last saw the ring;
      // bytes a handler left are offered again once more arrive.
      if (count == 0 || totalIn_ == lastNotifiedTotal_) return;
      lastNotifiedTotal_ = totalIn_;
      note.count = static_cast<uint16_t>(count);
    }
    if (!Deliver(note)) return;
  }
}

void SerialCore::GoneCheck() {
  // Once, after the bytes that came before the hang-up were offered: the user-interface
  // thread then closes the port, so that the next open finds the device anew.
  if (goneTold_ || !hungUp_) return;
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    if (stop_ || inFlight_) return;
  }
  goneTold_ = true;
  Note note;
  note.kind = NoteKind::DeviceGone;
  Deliver(note);
}

void SerialCore::StatusCheck() {
  // Output queued while a notification still runs waits for a later pass.
  if (outputQueued_.exchange(false) && !DeliverDueTriggers(false)) outputQueued_ = true;
}

void SerialCore::TimerCheck() { DeliverDueTriggers(true); }

bool SerialCore::DeliverDueTriggers(bool timers) {
  for (;;) {
    int handle = 0;
    {
      std::lock_guard<std::mutex> lk(dispMutex_);
      if (stop_) return true;
      if (inFlight_) return false;
      const uint64_t now = TickNow();
      for (Trigger& t : triggers_)
        if (t.timer == timers && t.active && (!timers || now > t.startTick + t.ticks)) {
          t.active = false;
          handle = t.handle;
          break;
        }
    }
    if (handle == 0) return true;
    Note note;
    note.kind = timers ? NoteKind::Timer : NoteKind::Status;
    note.trigger = handle;
    if (!Deliver(note)) return false;
  }
}

void SerialCore::OutputLoop() {
  ReportStarted("port-output");
  for (;;) {
    size_t n;
    {
      std::unique_lock<std::mutex> lk(outMutex_);
      outCv_.wait(lk, [&] { return stopOut_ || outputReady_ || discardReq_; });
      if (discardReq_) {
        outRing_.Clear();
        outputReady_ = false;
        discardAck_ = true;
        lk.unlock();
        outCv_.notify_all();
        continue;
      }
      if (stopOut_) return;
      outputReady_ = false;
      n = outRing_.CopyOut(staging_.get());
      writing_ = n > 0;
    }
    size_t done = 0;
    // A line may hold bytes of its own after taking all of ours (a doubled IAC not sent yet).
    while (done < n || line_->Holding()) {
      const ssize_t w = line_->Write(staging_.get() + done, n - done);
      if (w >= 0) {
        std::lock_guard<std::mutex> lk(outMutex_);
        outRing_.Advance(static_cast<size_t>(w));
        done += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {txWake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) fds[0].revents = POLLERR;
        if (fds[1].revents & POLLIN) TakeWakes(txWake_);
        {
          std::lock_guard<std::mutex> lk(outMutex_);
          if (stopOut_ || discardReq_) break;
        }
        if (!(fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
        hungUp_ = true;
      } else if (errno == EIO || errno == ENXIO) {
        hungUp_ = true;
      }
      // The write failed: what was queued is dropped, no error reaches the caller.
      std::lock_guard<std::mutex> lk(outMutex_);
      outRing_.Advance(n - done);
      break;
    }
    std::lock_guard<std::mutex> lk(outMutex_);
    writing_ = false;
  }
}

}  // namespace serialcore
