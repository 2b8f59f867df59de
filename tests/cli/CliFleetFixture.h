#pragma once
// A hall of simulated controls for fleet runs, on parlix-cli's one fixture: several parlix-sim
// processes on real pseudo-terminals at once (different dialects, a silent one, one refusing
// a row, one that vanishes mid-run), a machines file naming them.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "CliProgramFixture.h"
#include "support/ParamFixtures.h"
#include "support/TestSupport.h"

class CliFleet : public CliProgram {
 protected:
  struct Control {
    QProcess* process;  // held by sims_, ended with them
    QString device;     // its pseudo-terminal, /dev/pts/N, or its URL
    QByteArray trace;
  };

  // A simulated control on COM<port> holding `set`; returns its index. Its device is
  // controls_[i].device, its link COM<port>.
  int StartControl(int port, const QByteArray& set, const QStringList& options) {
    QProcess* process = LaunchSim(QStringLiteral("control%1.par").arg(port), set,
                                  {"--port", QString::number(port)}, options);
    // "COM3: <root>/dosdevices/com3 -> /dev/pts/7"
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // A wait that ends without output is no failure: a loaded machine starts it late.
    while (!said.contains('\n') && clock.elapsed() < 10000 && process->state() != QProcess::NotRunning) {
      process->waitForReadyRead(100);
      said += process->readAllStandardOutput();
    }
    said += process->readAllStandardOutput();
    const QRegularExpressionMatch m = QRegularExpression(" -> (\\S+)\\n").match(QString::fromUtf8(said));
    EXPECT_TRUE(m.hasMatch()) << said.toStdString() << process->readAllStandardError().toStdString();
    controls_.push_back({process, m.captured(1), {}});
    return int(controls_.size()) - 1;
  }
  // A simulated control serving its line on a free loopback TCP port, raw or with RFC 2217;
  // its device is the URL it prints, over IPv6 when asked.
  int StartNetworkControl(const QByteArray& set, const QStringList& options, bool telnet, bool ipv6 = false) {
    QProcess* process = LaunchSim(QStringLiteral("control-net%1.par").arg(controls_.size()), set,
                                  QStringList{"--listen", "0"} + (telnet ? QStringList{"--telnet"} : QStringList{}),
                                  options);
    EXPECT_TRUE(process->waitForReadyRead(5000));
    // "rfc2217://127.0.0.1:P (and [::1]:P) -> /dev/pts/N"
    QString device = QString::fromUtf8(process->readLine()).section(' ', 0, 0);
    if (ipv6) device.replace("127.0.0.1", "[::1]");
    controls_.push_back({process, device, {}});
    return int(controls_.size()) - 1;
  }
  const QString& DeviceOf(int control) const { return controls_[size_t(control)].device; }

  // The machines file, one "NAME DEVICE" a line.
  QString Machines(const QStringList& lines) {
    const QString path = root.path() + "/hall.txt";
    EXPECT_TRUE(PutFile(path, (lines.join('\n') + '\n').toUtf8()));
    return path;
  }

  // parlix-cli started and left running; Finished waits for it.
  QProcess* StartRun(const QStringList& args) {
    running_ = std::make_unique<QProcess>();
    EXPECT_TRUE(StartCli(*running_, args));
    return running_.get();
  }

  CliResult Finished(QProcess* p, int timeoutMs = 120000) {
    CliResult r;
    if (!p->waitForFinished(timeoutMs)) return r;
    r.exit = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = QString::fromUtf8(p->readAllStandardOutput());
    r.err = QString::fromUtf8(p->readAllStandardError());
    return r;
  }

  // Waits until control i (started with --trace) has sent n replies: the tool has taken
  // n - 1 of them and asked once more, whatever the speed of the machine.
  void WaitForReplies(int i, int n) {
    Control& c = controls_[size_t(i)];
    QElapsedTimer clock;
    clock.start();
    while (c.trace.count(" TX ") < n && clock.elapsed() < 60000) {
      c.process->waitForReadyRead(50);
      c.trace += c.process->readAllStandardError();
    }
    ASSERT_GE(c.trace.count(" TX "), n) << c.trace.toStdString();
  }

  // Control i's trace, whole: the control is stopped (when it still runs) and its standard
  // error read to the end, so that no frame it took is missing and none comes after.
  const QByteArray& WholeTrace(int i) {
    Control& c = controls_[size_t(i)];
    if (c.process->state() != QProcess::NotRunning) {
      c.process->terminate();
      EXPECT_TRUE(c.process->waitForFinished(10000));
    }
    c.trace += c.process->readAllStandardError();
    return c.trace;
  }

  // The frames control i took whose note begins with `what` ("stored", "value"), in the
  // order they came: "NUM=VALUE", the value as the control holds it, unscaled.
  QStringList Taken(int i, const QString& what) {
    const QRegularExpression line("^\\S+ RX ([0-9A-F ]+)  \\(" + what + " (\\d+)");
    QStringList taken;
    for (const QByteArray& l : WholeTrace(i).split('\n')) {
      const QRegularExpressionMatch m = line.match(QString::fromLatin1(l));
      if (!m.hasMatch()) continue;
      // SOH, address, STX, 'P', then "FF" in the framed dialects, then the number.
      const QByteArray frame = QByteArray::fromHex(m.captured(1).toLatin1());
      const QByteArray number = frame.mid(frame.mid(4, 2) == "FF" ? 6 : 4, 3);
      taken << QString::fromLatin1(number) + '=' + m.captured(2);
    }
    return taken;
  }

  // What a control of these options holds for each row of `set`, in the set's order, as
  // Taken gives it: read by the one-machine command from a control of its own that was
  // filled from `set`, so that its values come from the simulated control, not from the
  // program's conversion. The read runs in a data root of its own, so that the test's
  // service log, snapshots and history hold only what the test ran.
  QStringList HeldFor(const QByteArray& set, const QStringList& options) {
    const int i = StartNetworkControl(set, options + QStringList{"--trace"}, false);
    QTemporaryDir own;
    const QString path = own.path() + "/set.par";
    EXPECT_TRUE(PutFile(path, set));
    const QProcessEnvironment kept = env_;
    env_.insert("PARLIX_HOME", own.path());
    const CliResult r = Cli({"--device", DeviceOf(i), "read-all", path, own.path() + "/read.par"});
    env_ = kept;
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    return Taken(i, "value");
  }

  // The control pulled off the line, as an adapter unplugged.
  void Vanish(int i) {
    controls_[size_t(i)].process->kill();
    controls_[size_t(i)].process->waitForFinished(5000);
  }

  // What control i holds now, read by the one-machine command: the value of each entry of
  // FILE ("100=25"), in file order.
  QStringList ControlValues(int i) {
    const QString out = root.path() + QStringLiteral("/held%1.par").arg(i);
    const CliResult r = Cli({"--device", DeviceOf(i), "read-all", file, out});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    return ValuesIn(out);
  }

  // "NUM=VALUE" of each parameter row of a stored file, the value as the control means it:
  // a number without leading zeros, a switch as 0 or 1.
  static QStringList ValuesIn(const QString& path) {
    QStringList values;
    for (const QByteArray& line : FileBytes(path).split('\n')) {
      const QList<QByteArray> fields = line.split(';');
      if (fields.size() != 4 || line.mid(3, 3) == ".  ") continue;
      QByteArray value = fields[3].trimmed();
      bool number = false;
      const int n = value.toInt(&number);
      if (number) value = QByteArray::number(n);
      if (value == "OFF" || value == "ON") value = value == "ON" ? "1" : "0";
      values << QString::fromLatin1(line.mid(3, 3) + '=' + value);
    }
    return values;
  }

  std::vector<Control> controls_;
  std::unique_ptr<QProcess> running_;

 private:
  // parlix-sim with `set` in the data root's `simFile`, held by sims_ before it is known to run.
  QProcess* LaunchSim(const QString& simFile, const QByteArray& set, const QStringList& line,
                      const QStringList& options) {
    const QString path = root.path() + '/' + simFile;
    EXPECT_TRUE(PutFile(path, set));
    sims_.push_back(std::make_unique<QProcess>());
    QProcess* process = sims_.back().get();
    process->setProgram(PARLIX_SIM_EXE);
    process->setArguments(line + QStringList{"--file", path} + options);
    process->setProcessEnvironment(env_);
    process->start();
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  }
};
