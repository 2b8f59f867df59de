#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <memory>

#include "link/TransferInterfaces.h"

class QTimer;
class TSerialPort;

// The transfer engine's port and reply timer in a running program: the serial service's
// port and a Qt timer. The window and the command-line tool both use them.

class SerialTransferPort : public TransferPort {
 public:
  explicit SerialTransferPort(TSerialPort* port) : port_(port) {}
  void DiscardOutput() override;
  void DiscardInput() override;
  void Send(const QByteArray& frame) override;
  void SetOpen(bool open) override;
  void SetComNumber(int number) override;

 private:
  TSerialPort* port_;
};

// The engine's reply timer on a Qt timer; its timeout is the engine's Timer1Timer,
// connected by the owner. Made only by MakeReplyTimer.
class QtReplyTimer : public ReplyTimer {
 public:
  static constexpr int kReplyIntervalMs = 500;
  explicit QtReplyTimer(QTimer* timer);
  void Start() override;
  void Stop() override;
  bool Running() const override;
  void StartFor(int ms) override;
  int64_t NowUs() const override;

 private:
  QTimer* timer_;
  QElapsedTimer clock_;
};

// The one reply timer of the window and of parlix-cli: `timer` set to the 500 ms reply
// time-out, precise (a coarse timer may fire 5 % early, before a reply that a slow control
// sends in time) and repeating until stopped.
std::unique_ptr<ReplyTimer> MakeReplyTimer(QTimer* timer);

// All Count bytes the port offers, in arrival order (what a data-available handler takes).
QByteArray TakeReceivedBytes(TSerialPort* port, uint16_t count);
