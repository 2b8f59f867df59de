#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/Rings.h"

// The serial port service without any windowing: the device, the two rings, the three
// background threads (receive events, dispatch, output) and the three locks. It decides
// when a notification is due and hands it to a Bridge, which runs it on the
// user-interface thread; every public call below except the Bridge's comes from that
// thread.
namespace serialcore {

class PortLine;

// DeviceGone: the device has vanished (adapter unplugged); the port is to be closed.
enum class NoteKind { DataAvail, Status, Timer, DeviceGone };

struct Note {
  NoteKind kind = NoteKind::DataAvail;
  uint16_t count = 0;  // DataAvail: bytes waiting, 1..8192
  int trigger = 0;     // Status, Timer: the trigger's handle
};

class Bridge {
 public:
  virtual ~Bridge() = default;
  // Called on the dispatcher thread: a notification waits. The user-interface thread is
  // to call BeginNotification, run the handler, then EndNotification.
  virtual void PostNotification() = 0;
};

enum class PortState { Closed, Open, ShuttingDown };

enum class CloseResult { NotOpen, Closed, Deferred };

class SerialCore {
 public:
  static constexpr std::chrono::milliseconds kPassPeriod{50};
  static constexpr std::chrono::milliseconds kDeliveryBound{3000};
  static constexpr std::chrono::milliseconds kStartBound{3000};
  static constexpr std::chrono::milliseconds kDiscardBound{5000};
  static constexpr int kTickMs = 55;

  explicit SerialCore(Bridge& bridge);
  ~SerialCore();
  SerialCore(const SerialCore&) = delete;
  SerialCore& operator=(const SerialCore&) = delete;

  // Closed -> open on `device`, through `line` when it has been opened already; raises on
  // failure and leaves everything released.
  void Open(const std::string& device, std::unique_ptr<PortLine> line = nullptr);
  // Open -> closed. Inside a notification handler the end of the close is deferred:
  // the port reads shutting down until FinishDeferredClose succeeds. `force` never defers
  // (destruction).
  CloseResult Close(bool force = false);
  // Ends a deferred close once no handler runs any more; false: try again later.
  bool FinishDeferredClose();
  PortState State() const { return state_.load(); }
  // The device has gone away under the open port: nothing more goes in or out.
  bool DeviceGone() const { return hungUp_.load(); }
  // The line has gone in a way that ends its use with an error even though it might open
  // again at once (a connection to a device server lost after bytes were sent on it), and
  // the error that tells of it.
  bool LostInUse() const;
  std::exception_ptr LossError() const;
  // A notification handler runs on the user-interface thread right now.
  bool InNotification() const;

  // Closed: ECommNotOpen. Shutting down: nothing (ReceiveByte gives 0).
  void SendByte(uint8_t byte);
  // The n bytes in order, as n SendByte calls would queue them (those that fit, then
  // EOutputBufferTooSmall), with one wake of the output thread.
  void SendBytes(const uint8_t* bytes, size_t n);
  uint8_t ReceiveByte();
  void DiscardInput();
  void DiscardOutput();
  // Bytes received and not yet taken; bytes queued and not yet written.
  size_t InBuffUsed() const;
  size_t OutBuffUsed() const;

  // Status and timer notifications (the activity lights use them). They belong to the
  // port object, not to one open, and so survive a close and reopen.
  int AddTimerTrigger();
  int AddStatusTrigger();  // fires once per arming after output was queued
  void RemoveTrigger(int handle);
  void SetTimerTrigger(int handle, uint32_t ticks, bool active);
  void SetStatusTrigger(int handle, bool armed);

  // User-interface thread, inside the Bridge's delivery: false when the notification has
  // gone stale (port closed meanwhile, or already taken).
  bool BeginNotification(Note* note);
  void EndNotification();

  static uint64_t TickNow();

 private:
  struct Trigger {
    int handle = 0;
    bool timer = false;
    bool active = false;  // timer running / status armed
    uint32_t ticks = 0;
    uint64_t startTick = 0;
  };

  void ReceiveEventLoop();
  void DispatcherLoop();
  void OutputLoop();
  void StartThread(std::thread& t, void (SerialCore::*loop)());
  void ReportStarted(const char* name);
  void SignalStop();
  void JoinAndRelease();
  void ReadDriver();
  bool Deliver(const Note& note);  // false: not delivered in time, or stopping
  void DataAvailCheck();
  void GoneCheck();
  void StatusCheck();
  void TimerCheck();
  // Delivers every armed status trigger (timers false) or every expired timer trigger,
  // each disarmed first; false when a notification still runs and some may wait.
  bool DeliverDueTriggers(bool timers);
  void WakeReceiver();
  void WakeOutput();
  bool Stopping();
  void DiscardOutputNow();
  void DiscardInputNow();

  Bridge& bridge_;
  std::atomic<PortState> state_{PortState::Closed};
  std::string device_;
  std::unique_ptr<PortLine> line_;
  int fd_ = -1;  // the line's, for polling
  int rxWake_ = -1;  // eventfd: ends the receive thread's poll
  int txWake_ = -1;  // eventfd: ends the output thread's poll
  std::atomic<bool> hungUp_{false};
  std::atomic<bool> outputQueued_{false};  // set by SendByte, taken by the status check

  std::thread rxThread_, dispThread_, outThread_;

  // Dispatcher lock: notification set-up, the handshakes between threads.
  mutable std::mutex dispMutex_;
  std::condition_variable dispCv_;   // dispatcher waits: event, kick, stop, delivery done
  std::condition_variable rxCv_;     // receive thread waits: event handled
  std::condition_variable startCv_;  // opener waits: thread running
  int started_ = 0;
  bool stop_ = false;
  bool eventPending_ = false;
  bool kick_ = false;
  bool inFlight_ = false;    // a notification is posted and not yet finished
  bool noteTaken_ = false;   // the user-interface thread has begun it
  bool abandoned_ = false;   // the dispatcher gave up waiting for it
  bool goneTold_ = false;    // dispatcher only: the DeviceGone notification went out
  Note note_;
  std::vector<Trigger> triggers_;
  int nextHandle_ = 1;

  // Input lock: receive ring.
  mutable std::mutex inMutex_;
  ReceiveRing inRing_;
  uint64_t totalIn_ = 0;  // bytes ever read into the ring; tells new bytes apart
  // totalIn_ when a handler last saw the ring: bytes up to there are not new any more.
  uint64_t lastNotifiedTotal_ = 0;
  bool inNotification_ = false;
  size_t taken_ = 0;      // bytes taken during the running notification

  // Output lock: output ring and the output thread's signals.
  mutable std::mutex outMutex_;
  std::condition_variable outCv_;
  OutputRing outRing_;
  std::unique_ptr<uint8_t[]> staging_;
  bool outputReady_ = false;
  bool writing_ = false;  // the output thread holds bytes taken from the ring
  bool discardReq_ = false;
  bool discardAck_ = false;
  bool stopOut_ = false;
};

}  // namespace serialcore
