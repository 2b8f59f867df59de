#pragma once
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

#include "serial/LineAhead.h"
#include "serial/SerialCore.h"
#include "serial/SerialErrors.h"

// What the port cannot decide itself is asked of the window layer, which installs these at
// start-up. A program without windows leaves them empty and the errors reach its code.
namespace serialhooks {
// Asks the user for a port when the number is 0: 1..n, or 0 when none was chosen.
using PortChooser = std::function<int()>;
// Shows an error raised inside a notification handler, where no caller could catch it;
// comNumber is the port's number then.
using ErrorReporter = std::function<void(const std::exception& error, int comNumber)>;
void SetPortChooser(PortChooser chooser);
void SetErrorReporter(ErrorReporter reporter);
}  // namespace serialhooks

// The program's one serial port (SerialPort1 of the transfer window). Port n is the
// device that <data root>/dosdevices/comN names. All calls come from the user-interface
// thread, and every notification (OnDataAvail, status, timer) runs there too: the
// background work lives in SerialCore; this object only hands its notifications over,
// through an eventfd that the dispatcher writes and a socket notifier of this thread
// reads. No Qt object crosses threads: ThreadSanitizer cannot see Qt's own locks, so a
// queued Qt call from the dispatcher would read to it as a race.
class TSerialPort : public QObject, private serialcore::Bridge {
  Q_OBJECT

 public:
  enum TParity { pNone, pOdd, pEven, pMark, pSpace };
  // Count: bytes waiting, 1 to 8192; the handler takes them with ReceiveByte.
  using TDataAvailEvent = std::function<void(TSerialPort* CP, uint16_t Count)>;
  // TriggerHandle: the status or timer notification that fired.
  using TTriggerEvent = std::function<void(TSerialPort* CP, int TriggerHandle)>;
  // What users hanging on the port (the light controller) are told.
  enum class PortEvent { Opened, Closing, Closed };
  using TPortUser = std::function<void(PortEvent)>;

  explicit TSerialPort(QObject* owner = nullptr);
  ~TSerialPort() override;

  // Same value: nothing. Open port: closed, moved to the new number and reopened; a
  // failing reopen raises and leaves it closed with the new number. 0: ask the user
  // (through the port chooser hook; without one, opening raises ENoPortSelected).
  uint16_t ComNumber() const { return comNumber_; }
  void SetComNumber(uint16_t value);

  // True also while a close asked for inside a handler is still finishing; false as soon
  // as the device has gone away (adapter unplugged): the port then closes itself, its
  // users are told, and the next open or I/O call looks for the device again. A connection
  // to a device server lost while in use is raised once by the next I/O call instead, so
  // that the command it cut short ends (a new connection would carry it on unseen).
  bool Open() const;
  // True opens now (raises on failure, port stays closed); false closes, also from
  // inside OnDataAvail.
  void SetOpen(bool value);

  bool AutoOpen() const { return autoOpen_; }
  void SetAutoOpen(bool value) { autoOpen_ = value; }
  bool PromptForPort() const { return promptForPort_; }
  void SetPromptForPort(bool value) { promptForPort_ = value; }
  // The device this port opens whatever its COM number names, also without a number
  // (parlix-cli --device, a fleet run's machine); empty: the number's link. Takes effect at
  // the next open.
  const QString& Device() const { return device_; }
  void SetDevice(const QString& device) { device_ = device; }

  // Opens the line of the port's next open on a thread of its own, so that a slow connect
  // holds up nothing on this thread; `ended` runs on this thread once that open has ended,
  // well or not. The next open then takes that line at once, or raises that open's error.
  // Asked again while the same line is still opening: that open goes on, and this `ended`
  // runs instead of the one before. A close, a change of device or number, or DropAhead
  // forgets it.
  void OpenAhead(std::function<void()> ended);
  void DropAhead();
  bool OpeningAhead() const { return aheadNotifier_ != nullptr; }

  // The fixed line of this program.
  int32_t Baud() const { return 9600; }
  uint16_t DataBits() const { return 8; }
  TParity Parity() const { return pNone; }
  uint16_t StopBits() const { return 1; }
  bool DTR() const { return true; }
  bool RTS() const { return true; }
  uint16_t InSize() const { return 4096; }
  uint16_t OutSize() const { return 4096; }

  // Queues one byte and returns at once; EOutputBufferTooSmall when the ring is full.
  void SendByte(uint8_t byte);
  // Queues the n bytes as n SendByte calls would, and lets them go out in one piece.
  void SendBytes(const uint8_t* bytes, size_t n);
  // The next received byte; EBufferIsEmpty when none waits.
  uint8_t ReceiveByte();
  void DiscardInput();
  void DiscardOutput();
  size_t InBuffUsed() const { return core_.InBuffUsed(); }
  size_t OutBuffUsed() const { return core_.OutBuffUsed(); }

  TDataAvailEvent OnDataAvail;
  TTriggerEvent OnTriggerStatus;
  TTriggerEvent OnTriggerTimer;

  // Timer notifications (ticks of 55 ms) and the output-queued status notification.
  int AddTimerTrigger() { return core_.AddTimerTrigger(); }
  int AddStatusTrigger() { return core_.AddStatusTrigger(); }
  void RemoveTrigger(int handle) { core_.RemoveTrigger(handle); }
  void SetTimerTrigger(int handle, uint32_t ticks, bool active) {
    core_.SetTimerTrigger(handle, ticks, active);
  }
  void SetStatusTrigger(int handle, bool armed) { core_.SetStatusTrigger(handle, armed); }

  int RegisterUser(TPortUser user);
  void UnregisterUser(int id);

 private slots:
  void NotificationWaiting();
  void CompleteDeferredClose();

 private:
  void PostNotification() override;
  void RunNotification();
  void OpenNow();
  std::string DevicePath() const;
  void AheadEnded();
  void StopWatchingAhead();
  void CloseNow();
  // This port closed `path` a moment ago (a device server may not have seen it yet).
  bool ClosedJustNow(const std::string& path) const;
  void FinishPendingClose();
  void OpenIfClosed();
  void ReleaseIfGone();
  void Tell(PortEvent event);

  uint16_t comNumber_ = 0;
  QString device_;
  std::exception_ptr lost_;  // a loss the next I/O call tells of
  bool autoOpen_ = true;
  bool promptForPort_ = true;
  std::vector<std::pair<int, TPortUser>> users_;
  int nextUser_ = 1;
  int notifyFd_ = -1;  // eventfd: a notification waits
  QSocketNotifier* notifier_ = nullptr;
  std::shared_ptr<serialcore::LineAhead> ahead_;  // the next open's line, opened or opening
  QSocketNotifier* aheadNotifier_ = nullptr;      // while it opens
  std::function<void()> aheadEnded_;
  // The last open ahead given up: the next open of its device waits until it has let go.
  std::shared_ptr<serialcore::LineAhead> givenUp_;
  std::string closedPath_;
  std::chrono::steady_clock::time_point closedAt_;
  serialcore::SerialCore core_;
};
