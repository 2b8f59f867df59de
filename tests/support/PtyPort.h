#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// The far end of a serial line for tests: a pseudo-terminal whose master side the test
// holds; <data root>/dosdevices/comN links to its slave, which the service opens.
class PtyPort {
 public:
  PtyPort();
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }
  // Makes COMn this pseudo-terminal.
  void LinkAs(int n) const;
  // Makes `path` a link to this pseudo-terminal, as udev names an adapter under
  // /dev/serial/by-id/ (its folders are made).
  void LinkAt(const QString& path) const;
  // Writes everything at the master side (blocks while the line is full).
  void Write(const QByteArray& bytes) const;
  // Reads up to n bytes from the master side, waiting at most timeoutMs for them.
  QByteArray Read(int n, int timeoutMs = 5000) const;
  // As if the adapter were pulled out: the line is gone, and so is the device its COM
  // links named. (Left in place, a link would name whatever pseudo-terminal another
  // process gets under the freed number next, and a reopen would take that one.)
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slave_;
  mutable std::vector<int> links_;
};

// Makes COMn a link to a device that does not exist.
void LinkMissing(int n);

// Runs the user-interface thread's events until cond holds or timeoutMs passed; the
// thread sleeps in the event loop meanwhile.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);
// Waits until cond holds or timeoutMs passed, running no events: what another thread
// does meanwhile, with the window thread busy elsewhere.
bool WaitWithoutEvents(const std::function<bool()>& cond, int timeoutMs = 5000);
// Runs events for ms milliseconds.
void RunEventsFor(int ms);

// Another process that holds `device` open and locked until the object goes.
class ForeignHolder {
 public:
  explicit ForeignHolder(const std::string& device);
  ~ForeignHolder();

 private:
  int pid_ = -1;
  int release_ = -1;
};

// Bytes 0, 1, ..., wrapping at `modulo`, `count` of them.
QByteArray Pattern(int count, int modulo = 251);
