#pragma once
// parlix-cli run as a process against parlix-sim, as a service script would run it: a data
// root and a folder standing for /dev of its own, a small parameter file, simulated controls
// on pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "support/ParamFixtures.h"
#include "support/TestSupport.h"

// Six entries, one heading, in the form the program stores (a comment line for each
// entry), so that storing it unchanged gives the same bytes. Limits of at most 255 keep the
// byte dialects from scaling the values. Dialect 1 is the QM50/QM52 family's.
inline QByteArray SmallSet(const QByteArray& value102 = "  250", const QByteArray& control = "CTRL-X V1") {
  return Crlf({"AB .   GRUPPE;     ;     ;",
               "AB 100 WERT A;  255;    0;   25",
               "AB 101 WERT B;  255;    0;    7",
               "AB 102 WERT C;  255;    0;" + value102,
               "AB 103 SCHALTER;   ON;  OFF;  OFF",
               "AB 104 WERT D; 9999;    0; 2500",
               control, "#", "", "KOMMENTAR 1", "", "", "", "", "#end", "%", "MEMO", "%end"});
}

inline QByteArray ControlOf(int dialect) { return dialect == 1 ? "QM52 TEST" : "CTRL-X V1"; }

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct CliResult {
  int exit = -1;
  QString out;
  QString err;
};

class CliProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("PARLIX_HOME", root.path());
    env_.insert("PARLIX_DEV", dev.path());
    file = root.path() + "/set.par";
    ASSERT_TRUE(PutFile(file, SmallSet()));
  }
  void TearDown() override { StopSims(); }

  // Ends every simulated control and waits for it: none outlives the test, or the
  // control of a row before.
  void StopSims() {
    for (auto& sim : sims_) {
      sim->terminate();
      if (!sim->waitForFinished(5000)) {
        sim->kill();
        sim->waitForFinished(5000);
      }
    }
    sims_.clear();
  }

  // A simulated control on COMport of the data root that `simEnv` names (the test's own
  // by default), holding `set`, with its further options.
  void StartSim(int port, const QByteArray& set, const QStringList& options,
                const QProcessEnvironment* simEnv = nullptr) {
    const QString simFile = root.path() + QStringLiteral("/sim%1.par").arg(simsStarted_++);
    ASSERT_TRUE(PutFile(simFile, set));
    auto sim = std::make_unique<QProcess>();
    sim->setProgram(PARLIX_SIM_EXE);
    sim->setArguments(QStringList{"--port", QString::number(port), "--file", simFile} + options);
    sim->setProcessEnvironment(simEnv ? *simEnv : env_);
    // Held before it is known to run, so that TearDown ends it whatever happens next.
    sims_.push_back(std::move(sim));
    QProcess& started = *sims_.back();
    started.start();
    ASSERT_TRUE(started.waitForStarted(5000));
    ASSERT_TRUE(started.waitForReadyRead(5000)) << started.readAllStandardError().toStdString();
  }

  // parlix-cli started, not waited for; `inChild` runs in the child before it starts (to
  // drop root, say).
  bool StartCli(QProcess& p, const QStringList& args, const std::function<void()>& inChild = {}) {
    p.setProgram(PARLIX_CLI_EXE);
    p.setArguments(args);
    p.setProcessEnvironment(env_);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start();
    return p.waitForStarted(5000);
  }

  CliResult Cli(const QStringList& args, int timeoutMs = 60000, const std::function<void()>& inChild = {}) {
    QProcess p;
    CliResult r;
    if (!StartCli(p, args, inChild) || !p.waitForFinished(timeoutMs)) return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  // The history's points are read with the ordinary git client, which then reads none of
  // the user's settings, as our points' author is then user@host. Skips the test without git.
  void UseGit() {
    if (QStandardPaths::findExecutable("git").isEmpty()) GTEST_SKIP() << "the git program is not installed";
    env_.insert("HOME", gitHome_.path());
    env_.insert("XDG_CONFIG_HOME", gitHome_.path());
    env_.insert("GIT_CONFIG_NOSYSTEM", "1");
  }
  struct GitOut {
    int exit = -1;
    QString out;
  };
  // git ARGS in the data root's history.
  GitOut Git(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(root.path() + "/history");
    p.start("git", args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
  }

  // One byte of the history's loose object `id` changed, as a failing disk changes it.
  void DamageObject(const QString& id) {
    ASSERT_EQ(id.size(), 40);
    const QString path = root.path() + "/history/.git/objects/" + id.left(2) + "/" + id.mid(2);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QByteArray bytes = FileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
    ASSERT_TRUE(PutFile(path, bytes));
  }

  // A signal to a process that still runs. One that has ended has the id 0, and kill(0)
  // would signal the whole process group: this test binary and whatever ran it.
  static bool Signal(const QProcess& p, int number) {
    const qint64 pid = p.processId();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), number) == 0;
  }

  ScopedDataRoot root;
  ScopedDeviceFolder dev;
  QString file;
  QProcessEnvironment env_;
  std::vector<std::unique_ptr<QProcess>> sims_;

 private:
  int simsStarted_ = 0;
  QTemporaryDir gitHome_;
};

// A pseudo-terminal for a child's standard error, as when a technician runs the tool: what
// is said only on a terminal is read back. Read while the child runs, so that it never waits
// for room.
class ErrTerminal {
 public:
  ErrTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0) return;
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::ptsname(master_);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~ErrTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  ErrTerminal(const ErrTerminal&) = delete;
  ErrTerminal& operator=(const ErrTerminal&) = delete;
  bool Ok() const { return master_ >= 0; }
  // For StartCli and Cli: runs in the child.
  std::function<void()> InChild() const {
    return [slave = slave_] {
      const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
      if (fd >= 0) ::dup2(fd, 2);
    };
  }
  // All the child said there so far.
  QString Said() {
    char buf[4096];
    for (ssize_t n; master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0;) said_.append(buf, n);
    return QString::fromUtf8(said_);
  }

 private:
  int master_;
  QByteArray slave_;
  QByteArray said_;
};

inline QString Lines(std::initializer_list<QString> lines) {
  QString s;
  for (const QString& l : lines) s += l + '\n';
  return s;
}

// The records of the service log, each cut after its date, time and zone.
inline QStringList LogRecords(const QString& root) {
  QStringList out;
  for (const QString& block : QString::fromUtf8(FileBytes(root + "/log/service.log")).split("\n\n", Qt::SkipEmptyParts))
    out << block.section(' ', 3);
  return out;
}
