#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sim/SimResponder.h"

// A simulated control on a pseudo-terminal: the slave side is linked as
// <data root>/dosdevices/comN, so the program (or a test) opens it as COMn; the control
// answers on its own thread until stop() or destruction, which also remove the link.
// Answers held back (lateNumbers) wait on a schedule and go out at their time (or, when
// another answer is on its way then, right behind it), between the answers the thread goes
// on giving. With noise, a burst follows every answer, and one
// goes whenever the line has been quiet for kNoiseIdleMs; bursts are written at once, at
// full speed (also when paced: noise is no frame), and one that finds the line's buffer
// full (nobody reading) is cut short.
class SimControl {
 public:
  explicit SimControl(const SimBehaviour& behaviour = {});
  ~SimControl();
  SimControl(const SimControl&) = delete;
  SimControl& operator=(const SimControl&) = delete;

  // Fills the memory from a parameter file: each parameter row's value as a control of this
  // dialect holds it (simwire::HeldValue). Heading rows are left out.
  bool loadParamFile(const QString& path, QString* error);
  bool loadParamFileBytes(const QByteArray& bytes, QString* error);

  void setValue(const QByteArray& number, uint16_t value);
  std::optional<uint16_t> value(const QByteArray& number) const;
  int heldCount() const;

  void setBehaviour(const SimBehaviour& behaviour);
  SimBehaviour behaviour() const;

  // One line per frame received or sent, hex with a time stamp. Set before start().
  void setTrace(std::function<void(const QString&)> trace) { trace_ = std::move(trace); }

  // Opens the pseudo-terminal and links it as COM<port> (port 0: no link). An existing link
  // is replaced only when its device is gone or is this control's own new pseudo-terminal (a
  // leftover of a control that was killed), or when replace is true; a file that is no link
  // never is. stop() puts a replaced link back (one to another program's pseudo-terminal only
  // while that is still there).
  bool start(int port, QString* error, bool replace = false);
  void stop();
  bool running() const { return thread_.joinable(); }

  QString devicePath() const { return slavePath_; }  // /dev/pts/N
  QString linkPath() const { return linkPath_; }

  // The complete frames received so far, whatever their dialect; only the newest
  // kMaxKeptFrames are kept, so a long-running control does not grow without end.
  QList<QByteArray> receivedFrames() const;
  static constexpr int kMaxKeptFrames = 4096;
  static constexpr int kNoiseIdleMs = 20;

 private:
  void run();
  // With the delay, pieces and pacing asked for; paced, the first byte goes no earlier than
  // lineFreeNs (steady clock), when the request has had its time on the line.
  // A late answer goes without the delay: its lateness stands for it.
  void send(const QByteArray& reply, int64_t lineFreeNs, bool late = false);
  // Late answers that are due, then noise when the line has been quiet; false when told to stop.
  bool sendDue();
  void sendNoise();
  int64_t nextWakeNs(int64_t partialFrameDueNs) const;
  bool pauseUntil(int64_t deadlineNs);  // false when told to stop
  bool writeAll(const QByteArray& bytes);
  void trace(const char* what, const QByteArray& bytes, const QString& note = {});

  mutable std::mutex mutex_;
  SimResponder responder_;
  QList<QByteArray> received_;
  std::function<void(const QString&)> trace_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up between users
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  // Of the answering thread alone.
  struct Pending {
    int64_t dueNs;
    QByteArray bytes;
  };
  std::vector<Pending> pending_;  // by due time
  int64_t lastTxNs_ = 0;
  int64_t seenNs_ = -1;    // when bytes not yet read were first seen during a pause; -1: none
  int64_t lineEndNs_ = 0;  // when the last paced answer's last byte has crossed the line
  bool noisy_ = false;  // the behaviour's noise, as of the last wake
  QString slavePath_;
  QString linkPath_;
  QString replacedTarget_;  // what the link named before start(); empty: nothing
};
