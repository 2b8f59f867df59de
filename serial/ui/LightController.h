#pragma once
#include <QObject>
#include <cstdint>

#include "serial/SerialPort.h"

class TStatusLight;

// The lights a controller may drive; only RX and TX are used by this program.
struct TLights {
  TStatusLight* RXDLight = nullptr;
  TStatusLight* TXDLight = nullptr;
  TStatusLight* CTSLight = nullptr;
  TStatusLight* DSRLight = nullptr;
  TStatusLight* DCDLight = nullptr;
  TStatusLight* RINGLight = nullptr;
  TStatusLight* ERRORLight = nullptr;
  TStatusLight* BREAKLight = nullptr;
};

// Drives the RX and TX lights from the port's notifications: it puts its own handlers
// in front of the port's while watching and passes every notification on. A closed
// port leaves it pending, with both lights green; the next open resumes it.
class TLightController : public QObject {
  Q_OBJECT

 public:
  explicit TLightController(QObject* owner = nullptr);
  ~TLightController() override;

  TSerialPort* Port() const { return port_; }
  void SetPort(TSerialPort* port);

  bool Watching() const { return watching_ || pending_; }
  // True: watch now, or as soon as the port opens. EPortNotAssigned without a port.
  void SetWatching(bool value);
  bool Pending() const { return pending_; }

  TLights Lights;
  int RXDOffTimeout = 1;  // ticks of 55 ms
  int TXDOffTimeout = 1;

 private:
  void StartWatching();
  void StopWatching();
  void PortEvent(TSerialPort::PortEvent event);
  void DataAvail(TSerialPort* port, uint16_t count);
  void Status(TSerialPort* port, int trigger);
  void Timer(TSerialPort* port, int trigger);
  void Light(TStatusLight* light, bool lit);
  void LightsOff();

  TSerialPort* port_ = nullptr;
  int userId_ = 0;
  bool watching_ = false;
  bool pending_ = false;
  TSerialPort::TDataAvailEvent savedDataAvail_;
  TSerialPort::TTriggerEvent savedStatus_;
  TSerialPort::TTriggerEvent savedTimer_;
  int rxTimer_ = 0;
  int txStatus_ = 0;
  int txTimer_ = 0;
};
