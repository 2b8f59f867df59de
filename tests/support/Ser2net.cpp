/*
 * Runs ser2net as a child of the test: Start writes a YAML configuration with one connection per
 * port into the test's folder, starts ser2net on it and waits until every port listens, trying new
 * ports when that fails. Url, port and Released read the ports and the canonical device path Start
 * keeps, so they need a successful Start first.
 */
#include "support/Ser2net.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "support/Loopback.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

QString Ser2net::Program() {
  const QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
  if (!found.isEmpty()) return found;
  // PATH first, then the two sbin folders, for a PATH that lacks them.
  return QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/local/sbin"});
}

bool Ser2net::Start(const QString& folder, const QString& device, QList<Port> ports, QString* why) {
  // So that a second Start does not leave the first ser2net running.
  Stop();
  const QString program = Program();
  if (program.isEmpty()) {
    *why = QStringLiteral("ser2net is not installed (scripts/install-deps installs it)");
    return false;
  }
  // Canonical so that it matches the /proc fd link targets Released compares with.
  device_ = QFileInfo(device).canonicalFilePath();
  // A port picked free may be taken by the time ser2net binds it: then again with others.
  for (int attempt = 0; attempt < 5; ++attempt) {
    QByteArray yaml = "%YAML 1.1\n---\n";
    for (int i = 0; i < ports.size(); ++i) {
      Port& p = ports[i];
      // `ports` is a copy: the picked numbers go into it and then into ports_. After a failed
      // attempt every port is picked again, even one the caller fixed.
      if (p.port == 0 || attempt > 0) p.port = FreeTcpPort(p.address.contains(':'));
      const QString accepter = (p.accepter.isEmpty() ? QString() : p.accepter + ',') + "tcp," + p.address +
                               ',' + QString::number(p.port);
      // chardelay off: by default ser2net holds each reply back about two character times.
      yaml += QStringLiteral("connection: &con%1\n"
                             "  accepter: %2\n"
                             "  connector: serialdev,%3,9600n81,local\n"
                             "  options:\n"
                             "    chardelay: false\n")
                  .arg(i)
                  .arg(accepter, device_)
                  .toUtf8();
    }
    const QString config = folder + QStringLiteral("/ser2net.yaml");
    if (!PutFile(config, yaml)) {
      *why = "cannot write " + config;
      return false;
    }
    process_.setProgram(program);
    // -n keeps ser2net in the foreground so that QProcess owns it; merged channels put its
    // complaints into the reason below.
    process_.setArguments({"-n", "-c", config});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) {
      *why = "ser2net does not start: " + process_.errorString();
      return false;
    }
    ports_ = ports;
    bool listening = WaitUntil([&] {
      // A ser2net that has exited ends the wait early; the check after the wait tells that case
      // from listening.
      if (!Running()) return true;
      for (const Port& p : ports_)
        if (!TcpPortListening(p.port)) return false;
      return true;
    });
    if (listening && Running()) return true;
    *why = "ser2net does not listen: " + QString::fromUtf8(process_.readAll());
    Stop();
  }
  return false;
}

void Ser2net::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // SIGTERM first, five seconds to exit, then kill.
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString Ser2net::Url(int i) const {
  const Port& p = ports_[i];
  const QString host = p.address.contains(':') ? '[' + p.address + ']' : p.address;
  return QStringLiteral("%1://%2:%3").arg(p.accepter.contains("rfc2217") ? "rfc2217" : "socket", host).arg(p.port);
}

bool Ser2net::Released(int timeoutMs) const {
  const QString fds = QStringLiteral("/proc/%1/fd").arg(process_.processId());
  return WaitUntil(
      [&] {
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
          if (fd.symLinkTarget() == device_) return false;
        return true;
      },
      timeoutMs);
}
