#pragma once
// ser2net, the device server users run, started by a test on the loopback address with a
// configuration the test writes, bridging TCP ports to a pseudo-terminal; never
// /etc/ser2net.yaml, never detached, stopped by the test.
#include <QProcess>
#include <QString>
#include <QStringList>

class Ser2net {
 public:
  // One TCP port: `accepter` before its address, "telnet(rfc2217)" or "telnet" or "" (raw);
  // `address` 127.0.0.1 or ::1. The port is picked free when 0.
  struct Port {
    QString accepter;
    QString address = QStringLiteral("127.0.0.1");
    int port = 0;
  };

  Ser2net() = default;
  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  // Starts ser2net with one connection per port to `device`, in `folder` (its configuration
  // file goes there), and waits until every port listens. False with the reason.
  bool Start(const QString& folder, const QString& device, QList<Port> ports, QString* why);
  void Stop();
  bool Running() const { return process_.state() != QProcess::NotRunning; }

  int port(int i = 0) const { return ports_[i].port; }
  // "rfc2217://127.0.0.1:P", "socket://[::1]:P" for port i.
  QString Url(int i = 0) const;

  // Waits until ser2net holds `device` no more (it lets it go a moment after a client
  // leaves); false when it still does after the time.
  bool Released(int timeoutMs = 5000) const;

  static QString Program();  // empty when ser2net is not installed

 private:
  QProcess process_;
  QList<Port> ports_;
  QString device_;
};
