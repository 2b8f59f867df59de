/*
 * Runs the port's lifetime and its user-interface side. Open allocates both rings and the wake
 * descriptors and starts the receive, dispatcher and output threads, each of which must signal
 * that it started. Close stops them and joins them, unless a notification handler is running, in
 * which case FinishDeferredClose joins them later. Program calls move bytes through the rings
 * under inMutex_ and outMutex_, waking the receiver when a full input ring gets room and the
 * output thread when bytes are queued. Between BeginNotification and EndNotification, reads go
 * ahead through taken_ and the read position moves only at the end.
 */
#include "serial/SerialCore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "serial/PortLine.h"
#include "serial/SerialErrors.h"
#include "serial/WakeFd.h"

namespace serialcore {

SerialCore::SerialCore(Bridge& bridge) : bridge_(bridge) {}

SerialCore::~SerialCore() { Close(true); }

// Ticks of 55 ms on the steady clock: 1100 ms gives tick 20.
uint64_t SerialCore::TickNow() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint64_t>(ms) / kTickMs;
}

// ---- open and close (user-interface thread) ----

void SerialCore::Open(const std::string& device, std::unique_ptr<PortLine> line) {
  // Opening a port that is open or shutting down is ignored without an error.
  if (state_.load() != PortState::Closed) return;
  device_ = device;
  // A line the caller already opened is used as it is; otherwise it is opened from the device
  // name.
  line_ = line ? std::move(line) : OpenPortLine(device);
  fd_ = line_->Descriptor();
  try {
    {
      std::lock_guard<std::mutex> lk(inMutex_);
      inRing_.Allocate();
    }
    {
      std::lock_guard<std::mutex> lk(outMutex_);
      outRing_.Allocate();
      staging_ = std::make_unique<uint8_t[]>(OutputRing::kSize);
    }
    // Both wake descriptors are made before any thread starts, since the loops poll them.
    rxWake_ = NewWakeFd();
    txWake_ = NewWakeFd();
    StartThread(rxThread_, &SerialCore::ReceiveEventLoop);
    StartThread(dispThread_, &SerialCore::DispatcherLoop);
    StartThread(outThread_, &SerialCore::OutputLoop);
    line_->AssertModemLines();
  } catch (...) {
    SignalStop();
    JoinAndRelease();
    throw;
  }
  // Set only once every step has succeeded.
  state_ = PortState::Open;
}

// Reads started_ before spawning, then waits until the new thread raises it. A failed spawn, or no
// signal within kStartBound, becomes ESerialException; Open's catch then joins the thread.
void SerialCore::StartThread(std::thread& t, void (SerialCore::*loop)()) {
  int before;
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    before = started_;
  }
  try {
    t = std::thread(loop, this);
  } catch (const std::system_error&) {
    throw ESerialException();
  }
  std::unique_lock<std::mutex> lk(dispMutex_);
  if (!startCv_.wait_for(lk, kStartBound, [&] { return started_ > before; }))
    throw ESerialException();
}

CloseResult SerialCore::Close(bool force) {
  const PortState state = state_.load();
  if (state == PortState::Closed) return CloseResult::NotOpen;
  // A deferred close is under way: only a forced close finishes it here.
  if (state == PortState::ShuttingDown) {
    if (!force) return CloseResult::NotOpen;
    JoinAndRelease();
    state_ = PortState::Closed;
    return CloseResult::Closed;
  }
  // Set first, so program calls made during the close become no-ops.
  state_ = PortState::ShuttingDown;
  DiscardOutputNow();
  try {
    line_->DiscardOutput();
  } catch (...) {
    // Closing goes on: the line is let go below whatever it says.
  }
  DiscardInputNow();
  SignalStop();
  bool inNote;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    inNote = inNotification_;
  }
  // The handler that asked goes on running; the threads end behind it.
  if (inNote && !force) return CloseResult::Deferred;
  // Threads are joined before the descriptors, line and rings are released, so no thread touches
  // them afterwards.
  JoinAndRelease();
  state_ = PortState::Closed;
  return CloseResult::Closed;
}

bool SerialCore::FinishDeferredClose() {
  // Nothing is left to finish, so this counts as done.
  if (state_.load() != PortState::ShuttingDown) return true;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    if (inNotification_) return false;
  }
  JoinAndRelease();
  state_ = PortState::Closed;
  return true;
}

// Each flag is set under its own lock before the notify, so a waiter cannot miss it; the pokes end
// the polls of the receive and output threads.
void SerialCore::SignalStop() {
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    stop_ = true;
  }
  dispCv_.notify_all();
  rxCv_.notify_all();
  {
    std::lock_guard<std::mutex> lk(outMutex_);
    stopOut_ = true;
  }
  outCv_.notify_all();
  WakeReceiver();
  WakeOutput();
}

// Resets every per-open flag so that the next Open starts clean; triggers_ and nextHandle_ are
// left alone, so triggers survive a reopen.
void SerialCore::JoinAndRelease() {
  for (std::thread* t : {&outThread_, &rxThread_, &dispThread_})
    if (t->joinable()) t->join();
  for (int* fd : {&rxWake_, &txWake_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  line_.reset();
  fd_ = -1;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    inRing_.Free();
    totalIn_ = 0;
    lastNotifiedTotal_ = 0;
    inNotification_ = false;
    taken_ = 0;
  }
  {
    std::lock_guard<std::mutex> lk(outMutex_);
    outRing_.Free();
    staging_.reset();
    outputReady_ = writing_ = discardReq_ = discardAck_ = stopOut_ = false;
  }
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    started_ = 0;
    stop_ = eventPending_ = kick_ = inFlight_ = noteTaken_ = abandoned_ = false;
  }
  goneTold_ = false;
  hungUp_ = false;
  outputQueued_ = false;
}

// ---- calls of the program (user-interface thread) ----

void SerialCore::SendByte(uint8_t byte) { SendBytes(&byte, 1); }

void SerialCore::SendBytes(const uint8_t* bytes, size_t n) {
  const PortState state = state_.load();
  if (state == PortState::Closed) throw ECommNotOpen();
  if (state == PortState::ShuttingDown || n == 0) return;
  // A vanished device raises the line's own error.
  if (hungUp_) line_->ThrowGone();
  size_t queued;
  {
    std::lock_guard<std::mutex> lk(outMutex_);
    // Only what fits is queued: with 10 bytes and 4 free, the first 4 go in, then
    // EOutputBufferTooSmall is thrown.
    queued = std::min(n, outRing_.FreeSpace());
    for (size_t i = 0; i < queued; ++i) outRing_.Push(bytes[i]);
    if (queued > 0) outputReady_ = true;
  }
  // One wake for the whole block: the output thread writes it in one piece.
  if (queued > 0) {
    // Read by the status check; status triggers fire only after output was queued.
    outputQueued_ = true;
    outCv_.notify_all();
  }
  if (queued < n) throw EOutputBufferTooSmall();
}

uint8_t SerialCore::ReceiveByte() {
  const PortState state = state_.load();
  if (state == PortState::Closed) throw ECommNotOpen();
  if (state == PortState::ShuttingDown) return 0;
  uint8_t byte;
  bool wasFull = false;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    if (inNotification_) {
      // The read position stays put until the handler returns.
      if (taken_ >= inRing_.Count()) throw EBufferIsEmpty();
      byte = inRing_.Peek(taken_++);
    } else {
      if (inRing_.Count() == 0) throw EBufferIsEmpty();
      byte = inRing_.Peek(0);
      // A full ring may have stopped the receiver, so freeing a byte wakes it.
      wasFull = inRing_.Full();
      inRing_.Advance(1);
    }
  }
  if (wasFull) WakeReceiver();
  return byte;
}

void SerialCore::DiscardInput() {
  const PortState state = state_.load();
  if (state == PortState::Closed) throw ECommNotOpen();
  if (state == PortState::ShuttingDown) return;
  if (hungUp_) line_->ThrowGone();
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    line_->DiscardInput();
  }
  DiscardInputNow();
}

void SerialCore::DiscardInputNow() {
  bool wasFull;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    wasFull = inRing_.Full();
    inRing_.Clear();
    // A running handler also loses its read-ahead position, so it sees nothing more.
    taken_ = 0;
  }
  if (wasFull) WakeReceiver();
}

void SerialCore::DiscardOutput() {
  const PortState state = state_.load();
  if (state == PortState::Closed) throw ECommNotOpen();
  if (state == PortState::ShuttingDown) return;
  if (hungUp_) line_->ThrowGone();
  DiscardOutputNow();
  line_->DiscardOutput();
}

void SerialCore::DiscardOutputNow() {
  {
    std::lock_guard<std::mutex> lk(outMutex_);
    // An idle output thread holds no bytes of its own: the ring is all there is. Asking
    // it would cost two thread switches on every request frame.
    if (!writing_) {
      outRing_.Clear();
      outputReady_ = false;
      return;
    }
    // Otherwise the output thread is asked to drop its bytes. If it does not acknowledge within
    // kDiscardBound, the ring is cleared anyway.
    discardReq_ = true;
    discardAck_ = false;
  }
  outCv_.notify_all();
  WakeOutput();
  std::unique_lock<std::mutex> lk(outMutex_);
  outCv_.wait_for(lk, kDiscardBound, [&] { return discardAck_; });
  discardReq_ = false;
  outputReady_ = false;
  outRing_.Clear();
}

bool SerialCore::LostInUse() const {
  return state_.load() == PortState::Open && hungUp_ && line_->LossEndsUse();
}

// ThrowGone is expected to throw; a null pointer means it returned without throwing.
std::exception_ptr SerialCore::LossError() const {
  try {
    line_->ThrowGone();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

bool SerialCore::InNotification() const {
  std::lock_guard<std::mutex> lk(inMutex_);
  return inNotification_;
}

size_t SerialCore::InBuffUsed() const {
  std::lock_guard<std::mutex> lk(inMutex_);
  if (!inRing_.Allocated()) return 0;
  const size_t count = inRing_.Count();
  // Inside a notification, bytes already read ahead are not counted: 10 waiting with 3 taken gives
  // 7.
  return inNotification_ ? count - std::min(taken_, count) : count;
}

size_t SerialCore::OutBuffUsed() const {
  std::lock_guard<std::mutex> lk(outMutex_);
  return outRing_.Allocated() ? outRing_.Count() : 0;
}

// ---- triggers ----

int SerialCore::AddTimerTrigger() {
  // Handles start at 1 and count up; a removed handle is never handed out again.
  std::lock_guard<std::mutex> lk(dispMutex_);
  Trigger t;
  t.handle = nextHandle_++;
  t.timer = true;
  triggers_.push_back(t);
  return t.handle;
}

int SerialCore::AddStatusTrigger() {
  std::lock_guard<std::mutex> lk(dispMutex_);
  Trigger t;
  t.handle = nextHandle_++;
  triggers_.push_back(t);
  return t.handle;
}

// An unknown handle is ignored.
void SerialCore::RemoveTrigger(int handle) {
  std::lock_guard<std::mutex> lk(dispMutex_);
  for (auto it = triggers_.begin(); it != triggers_.end(); ++it)
    if (it->handle == handle) {
      triggers_.erase(it);
      return;
    }
}

// Setting a timer restarts it from now, counting ticks of 55 ms.
void SerialCore::SetTimerTrigger(int handle, uint32_t ticks, bool active) {
  std::lock_guard<std::mutex> lk(dispMutex_);
  for (Trigger& t : triggers_)
    if (t.handle == handle && t.timer) {
      t.ticks = ticks;
      t.active = active;
      t.startTick = TickNow();
    }
}

void SerialCore::SetStatusTrigger(int handle, bool armed) {
  std::lock_guard<std::mutex> lk(dispMutex_);
  for (Trigger& t : triggers_)
    if (t.handle == handle && !t.timer) t.active = armed;
}

// ---- delivery on the user-interface thread ----

bool SerialCore::BeginNotification(Note* note) {
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    // The notification is stale (finished or abandoned) or was already begun by an earlier
    // delivery.
    if (!inFlight_ || noteTaken_) return false;
    noteTaken_ = true;
    *note = note_;
  }
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    // Count is what waits now: bytes may have been taken outside a notification since
    // it was posted, or have arrived after the dispatcher stopped waiting for it.
    const size_t waiting = inRing_.Allocated() ? inRing_.Count() : 0;
    if (note->kind != NoteKind::DataAvail || waiting > 0) {
      if (note->kind == NoteKind::DataAvail) {
        // Fits in 16 bits, since the receive ring holds at most 8192 bytes.
        note->count = static_cast<uint16_t>(waiting);
        // What the handler is offered now is offered again only behind new bytes.
        lastNotifiedTotal_ = totalIn_;
      }
      inNotification_ = true;
      taken_ = 0;
      return true;
    }
  }
  EndNotification();  // nothing left to offer: never a Count of 0
  return false;
}

void SerialCore::EndNotification() {
  bool wasFull = false;
  {
    std::lock_guard<std::mutex> lk(inMutex_);
    // The bytes read ahead during the handler leave the ring only now.
    if (taken_ > 0 && inRing_.Allocated()) {
      wasFull = inRing_.Full();
      inRing_.Advance(taken_);
    }
    taken_ = 0;
    inNotification_ = false;
  }
  {
    std::lock_guard<std::mutex> lk(dispMutex_);
    inFlight_ = false;
    noteTaken_ = false;
    // A dispatcher that stopped waiting comes back at once for what arrived meanwhile.
    if (abandoned_) kick_ = true;
    abandoned_ = false;
  }
  dispCv_.notify_all();
  if (wasFull) WakeReceiver();
}

void SerialCore::WakeReceiver() { Poke(rxWake_); }
void SerialCore::WakeOutput() { Poke(txWake_); }

}  // namespace serialcore
