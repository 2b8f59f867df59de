/*
 * Adapts the serial port and a Qt timer to the transfer engine's port and reply-timer interfaces.
 * Sends and discards go straight to TSerialPort, the reply timer is a precise QTimer, and an
 * elapsed timer gives microsecond timestamps.
 */
#include "link/SerialLink.h"

#include <QTimer>

#include "serial/SerialPort.h"

void SerialTransferPort::DiscardOutput() { port_->DiscardOutput(); }

void SerialTransferPort::DiscardInput() { port_->DiscardInput(); }

void SerialTransferPort::Send(const QByteArray& frame) {
  port_->SendBytes(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
}

void SerialTransferPort::SetOpen(bool open) { port_->SetOpen(open); }

void SerialTransferPort::SetComNumber(int number) { port_->SetComNumber(static_cast<uint16_t>(number)); }

QtReplyTimer::QtReplyTimer(QTimer* timer) : timer_(timer) {
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(kReplyIntervalMs);
  // The clock starts when the object is built, so NowUs counts from construction.
  clock_.start();
}

std::unique_ptr<ReplyTimer> MakeReplyTimer(QTimer* timer) { return std::make_unique<QtReplyTimer>(timer); }

void QtReplyTimer::Start() {
  // A repeat after a first refusal keeps the interval of the first send.
  if (!timer_->isActive()) timer_->start(kReplyIntervalMs);
}

// Unlike Start, this restarts even a running timer with the new interval.
void QtReplyTimer::StartFor(int ms) { timer_->start(ms); }

int64_t QtReplyTimer::NowUs() const { return clock_.nsecsElapsed() / 1000; }

void QtReplyTimer::Stop() { timer_->stop(); }

bool QtReplyTimer::Running() const { return timer_->isActive(); }

// Reads exactly count bytes, one call per byte, in arrival order.
QByteArray TakeReceivedBytes(TSerialPort* port, uint16_t count) {
  QByteArray bytes;
  bytes.reserve(count);
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(port->ReceiveByte()));
  return bytes;
}
