#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "i18n/Texts.h"
#include "link/TransferInterfaces.h"

// The service log: one record per transfer command, from the window or from parlix-cli,
// appended to <root>/log/service.log so that a technician can later read (and grep) what
// was changed or found on which machine and when.

// What one command did.
struct ServiceRecord {
  QDateTime began;
  QString source;            // "window", "parlix-cli" or "parlix-cli fleet"
  QString machine;           // a fleet run's name of the machine; empty otherwise
  TransferCommands command = TransferCommands::None;
  int comPort = 0;            // 0: a machine named by its device alone
  QString device;            // what COMn stood for when the command began, or that device
  int kindAtStart = 0;       // dialect the command began in ...
  int kind = 0;              // ... and the one it ended in
  QString file;
  QString control;           // control line of the file
  CommandResult result = CommandResult::None;
  QString error;             // the port's text, for a port error
  QString shown;             // the window's text for the result, in the run's language
  int exitStatus = -1;       // parlix-cli's exit status; -1 for the window
  QStringList values;        // one line per value read, written or found, and per error line
  QString snapshot;          // the snapshot a read-all or compare left (link/Snapshots.h)
  bool backup = false;       // a compare that keeps the control's values before a write
};

// The command's word in the log and in parlix-cli --json: "read-all", "write-marked", ...
QString CommandWord(TransferCommands command);
// How a command ended, in one word of parlix-cli --json and the history: "done", "no-answer", ...
QString ResultWord(CommandResult result);

// The port a command went through, in the log and the history: "COM1 = /dev/ttyS0", or the
// device alone for a fleet run's machine known by its device.
QString PortText(int comPort, const QString& device);

// The record as it stands in the file: a first line with date, time and command, then one
// indented line per item, then an empty line.
QByteArray FormatServiceRecord(const ServiceRecord& record);

// The text reported when the log cannot be written.
QString ServiceLogFailureText(const QString& path, const QString& reason);
// The record of a program ended by signal `signal` that could not finish its end (its
// settings not kept): nobody was there to be told, so the log tells it.
QByteArray FormatEndFailure(const QDateTime& when, const QString& source, int signal, const QString& failure);

// The file. Records are only ever appended, each with an fsync at its end; a file that has
// reached the limit is first renamed to service.log.1 (replacing the one before). Appends
// from the window and from parlix-cli running at the same time are taken in turn.
class ServiceLog {
 public:
  static constexpr qint64 kDefaultLimit = 10 * 1024 * 1024;
  // folder empty: <data root>/log, taken at each append.
  explicit ServiceLog(const QString& folder = {}, qint64 limit = kDefaultLimit);

  QString FilePath() const;
  // False with the system's reason; the file then holds no part of the record.
  bool Append(const QByteArray& record, QString* reason);
  // Appends; the first failure of this log is passed to onFailure, later ones are not (a
  // transfer goes on whatever happens to its log).
  void Keep(const ServiceRecord& record);
  std::function<void(const QString& message)> onFailure;

 private:
  QString folder_;
  qint64 limit_;
  bool reported_ = false;
};

// Builds the record of each command from what the engine reports, and hands it on when the
// command has ended; the caller keeps it.
class ServiceRecorder : public TransferRecorder {
 public:
  // `texts`, which outlive the recorder, are the run's language.
  ServiceRecorder(const QString& source, const i18n::Texts& texts) : source_(source), texts_(texts) {}
  std::function<void(ServiceRecord& record)> onEnded;

  void CommandBegins(TransferCommands command, const CommandRequest& request, int kind) override;
  void RowDone(const RowOutcome& outcome) override;
  void ErrorListed(const QString& line) override;
  void LineNote(const QString& note) override;
  void CommandEnds(CommandResult result, int kind, const QString& error) override;

 private:
  QString source_;
  const i18n::Texts& texts_;
  bool open_ = false;
  ServiceRecord record_;
};
