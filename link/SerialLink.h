#pragma once
#include <QObject>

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

// The timer keeps its interval (500 ms for the transfer window); its timeout is the
// engine's Timer1Timer, connected by the owner.
class QtReplyTimer : public ReplyTimer {
 public:
  // Makes the timer precise: a coarse timer may fire 5 % early, before a reply that a
  // slow control sends in time.
  explicit QtReplyTimer(QTimer* timer);
  void Start() override;
  void Stop() override;
  bool Running() const override;

 private:
  QTimer* timer_;
};

// All Count bytes the port offers, in arrival order (what a data-available handler takes).
QByteArray TakeReceivedBytes(TSerialPort* port, uint16_t count);
