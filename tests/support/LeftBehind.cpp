/*
 * Records, before each test, the environment and this process's children found under /proc, and
 * after the test reports as a failure every environment entry added or lost and every child that
 * was not there at the start. CheckNothingIsLeftBehind hooks this recorder into the test run.
 */
#include "support/LeftBehind.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <map>
#include <set>
#include <string>

extern char** environ;

namespace {

// Whole "NAME=value" entries, so a changed value shows as one entry added and one lost.
std::set<std::string> Environment() {
  std::set<std::string> vars;
  for (char** e = environ; *e; ++e) vars.insert(*e);
  return vars;
}

// This process's children, alive or not yet reaped: pid, and "pid (name) state".
std::map<std::string, std::string> Children() {
  std::map<std::string, std::string> children;
  const QString self = QString::number(::getpid());
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    // After ")" come the state and the parent pid: "1234 (a b) S 567 ..." gives rest[0] "S" and
    // rest[1] "567", and the entry "1234 (a b) S".
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() > 1 && rest[1] == self.toLatin1())
      children[pid.toStdString()] = line.left(close + 1).toStdString() + " " + rest[0].toStdString();
  }
  return children;
}

class LeftBehind : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    environment_ = Environment();
    children_ = Children();
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    const std::set<std::string> environment = Environment();
    for (const std::string& var : environment)
      if (!environment_.count(var)) ADD_FAILURE() << name << " left the environment changed: " << var;
    for (const std::string& var : environment_)
      if (!environment.count(var)) ADD_FAILURE() << name << " left the environment without " << var;
    // Matched by pid only, so a child already there when the test started is not reported.
    for (const auto& [pid, child] : Children())
      if (!children_.count(pid)) ADD_FAILURE() << name << " left a child process behind: " << child;
  }

  std::set<std::string> environment_;
  std::map<std::string, std::string> children_;
};

}  // namespace

// The listener list takes ownership of the object, which then sees every test of the run.
void CheckNothingIsLeftBehind() { testing::UnitTest::GetInstance()->listeners().Append(new LeftBehind); }
