/*
 * Chains the controller's handlers in front of the port's. StartWatching saves the port's three
 * handlers, installs its own, and adds two timer triggers and one status trigger. Each handler
 * lights or darkens a light and then calls the saved handler. StopWatching puts the saved handlers
 * back and removes the triggers. Port events received through RegisterUser move the controller
 * between watching and pending across closes and opens.
 */
#include "serial/ui/LightController.h"

#include "serial/ui/StatusLight.h"

TLightController::TLightController(QObject* owner) : QObject(owner) {}

TLightController::~TLightController() {
  // The lights may be gone already (siblings are destroyed in creation order).
  Lights = TLights{};
  SetPort(nullptr);
}

void TLightController::SetPort(TSerialPort* port) {
  if (port == port_) return;
  // Remembered before the reset below, so that moving to another port resumes watching there.
  const bool wanted = watching_ || pending_;
  if (port_) {
    if (watching_) StopWatching();
    port_->UnregisterUser(userId_);
    // Drops the destroyed connection made for the old port.
    disconnect(port_, nullptr, this, nullptr);
  }
  port_ = port;
  userId_ = 0;
  watching_ = false;
  pending_ = false;
  LightsOff();
  if (!port_) return;
  userId_ = port_->RegisterUser([this](TSerialPort::PortEvent e) { PortEvent(e); });
  // Once the port is destroyed, its pointer is cleared, so that neither StopWatching nor
  // UnregisterUser reaches it later.
  connect(port_, &QObject::destroyed, this, [this] {
    port_ = nullptr;
    userId_ = 0;
    watching_ = false;
  });
  if (wanted) SetWatching(true);
}

void TLightController::SetWatching(bool value) {
  if (!value) {
    if (watching_) StopWatching();
    pending_ = false;
    LightsOff();
    return;
  }
  // A second StartWatching would save the controller's own handlers and then call itself through
  // them, so a repeated true changes nothing.
  if (watching_ || pending_) return;
  if (!port_) throw EPortNotAssigned();
  if (port_->Open()) StartWatching();
  else pending_ = true;
  LightsOff();
}

void TLightController::StartWatching() {
  savedDataAvail_ = port_->OnDataAvail;
  savedStatus_ = port_->OnTriggerStatus;
  savedTimer_ = port_->OnTriggerTimer;
  port_->OnDataAvail = [this](TSerialPort* p, uint16_t count) { DataAvail(p, count); };
  port_->OnTriggerStatus = [this](TSerialPort* p, int trigger) { Status(p, trigger); };
  port_->OnTriggerTimer = [this](TSerialPort* p, int trigger) { Timer(p, trigger); };
  rxTimer_ = port_->AddTimerTrigger();
  txStatus_ = port_->AddStatusTrigger();
  txTimer_ = port_->AddTimerTrigger();
  // Armed once here. The TX timer re-arms it after the light goes off, so each burst of output
  // lights TX once.
  port_->SetStatusTrigger(txStatus_, true);
  watching_ = true;
  pending_ = false;
}

void TLightController::StopWatching() {
  port_->OnDataAvail = savedDataAvail_;
  port_->OnTriggerStatus = savedStatus_;
  port_->OnTriggerTimer = savedTimer_;
  savedDataAvail_ = nullptr;
  savedStatus_ = nullptr;
  savedTimer_ = nullptr;
  for (int handle : {rxTimer_, txStatus_, txTimer_}) port_->RemoveTrigger(handle);
  rxTimer_ = txStatus_ = txTimer_ = 0;
  watching_ = false;
}

void TLightController::PortEvent(TSerialPort::PortEvent event) {
  if (event == TSerialPort::PortEvent::Opened) {
    if (pending_) StartWatching();
  } else if (watching_) {
    StopWatching();
    pending_ = true;
  }
  LightsOff();
}

void TLightController::DataAvail(TSerialPort* port, uint16_t count) {
  // The off timer is armed only when the light turns on; while it is lit, further data leaves the
  // timer alone.
  if (Lights.RXDLight && !Lights.RXDLight->Lit()) {
    Lights.RXDLight->SetLit(true);
    port->SetTimerTrigger(rxTimer_, static_cast<uint32_t>(RXDOffTimeout), true);
  }
  // Copied before the call: the saved handler may close the port, whose Closing event clears
  // savedDataAvail_ in StopWatching.
  const TSerialPort::TDataAvailEvent saved = savedDataAvail_;
  if (saved) saved(port, count);
}

void TLightController::Status(TSerialPort* port, int trigger) {
  if (trigger == txStatus_) {
    Light(Lights.TXDLight, true);
    port->SetTimerTrigger(txTimer_, static_cast<uint32_t>(TXDOffTimeout), true);
  }
  const TSerialPort::TTriggerEvent saved = savedStatus_;
  if (saved) saved(port, trigger);
}

void TLightController::Timer(TSerialPort* port, int trigger) {
  if (trigger == rxTimer_) {
    // RX stays lit while input waits, checked again every RXDOffTimeout ticks (55 ms at the
    // default of 1).
    if (port->InBuffUsed() > 0)
      port->SetTimerTrigger(rxTimer_, static_cast<uint32_t>(RXDOffTimeout), true);
    else
      Light(Lights.RXDLight, false);
  } else if (trigger == txTimer_) {
    if (port->OutBuffUsed() > 0) {
      port->SetTimerTrigger(txTimer_, static_cast<uint32_t>(TXDOffTimeout), true);
    } else {
      Light(Lights.TXDLight, false);
      // Re-armed so that the next queued output fires Status and lights TX again.
      port->SetStatusTrigger(txStatus_, true);
    }
  }
  const TSerialPort::TTriggerEvent saved = savedTimer_;
  if (saved) saved(port, trigger);
}

void TLightController::Light(TStatusLight* light, bool lit) {
  if (light) light->SetLit(lit);
}

void TLightController::LightsOff() {
  Light(Lights.RXDLight, false);
  Light(Lights.TXDLight, false);
}
