/*
 * Turns each transfer command into one text record and appends it to a service log file.
 * ServiceRecorder fills a ServiceRecord from the engine's calls between CommandBegins and
 * CommandEnds, then hands it to onEnded. ServiceLog::Keep formats that record with
 * FormatServiceRecord and appends it through Append. Append makes the folders, locks the file,
 * rolls it over to service.log.1 once it reaches the limit, and writes the record with an fsync.
 * Only the first failure of a ServiceLog reaches onFailure.
 */
#include "link/ServiceLog.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/TransferEngine.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"

QString CommandWord(TransferCommands command) {
  switch (command) {
    case TransferCommands::WriteOne: return QStringLiteral("write");
    case TransferCommands::ReadOne: return QStringLiteral("read");
    case TransferCommands::WriteAll: return QStringLiteral("write-all");
    case TransferCommands::ReadAll: return QStringLiteral("read-all");
    case TransferCommands::Compare: return QStringLiteral("compare");
    case TransferCommands::WriteMarked: return QStringLiteral("write-marked");
    case TransferCommands::TakeMarked: return QStringLiteral("take-marked");
    // A value not listed still gets a word, so a log line is never blank: value 12 becomes
    // "command 12".
    default: return QStringLiteral("command %1").arg(int(command));
  }
}

QString ResultWord(CommandResult result) {
  switch (result) {
    case CommandResult::Done: return QStringLiteral("done");
    case CommandResult::Identical: return QStringLiteral("identical");
    case CommandResult::NotIdentical: return QStringLiteral("not-identical");
    case CommandResult::Refused: return QStringLiteral("refused");
    case CommandResult::StoppedByControl: return QStringLiteral("stopped-by-control");
    case CommandResult::NothingToDo: return QStringLiteral("nothing-to-do");
    case CommandResult::NoAnswer: return QStringLiteral("no-answer");
    case CommandResult::PortError: return QStringLiteral("port-error");
    case CommandResult::Stopped: return QStringLiteral("stopped");
    case CommandResult::NotWritable: return QStringLiteral("not-writable");
    case CommandResult::WrongDialect: return QStringLiteral("wrong-dialect");
    case CommandResult::None: break;
  }
  // None and any value the switch does not name both end here as "none".
  return QStringLiteral("none");
}

namespace {

QString Text(const QByteArray& cp850) { return platform::DecodeCp850(cp850); }

// The text the window shows for a result, and its German words where the language has
// none; nullptr for a result the window has no text for.
QString i18n::Texts::*ShownSlot(CommandResult result, const char** german) {
  // A pointer-to-member lets the recorder read the text from the run's own language and lets
  // Outcome test whether the window shows anything. *german is set exactly when the result is
  // non-null.
  switch (result) {
    case CommandResult::NoAnswer: *german = "STEUERUNG ANTWORTET NICHT"; return &i18n::Texts::TxtNoAnswer;
    case CommandResult::Done: *german = "DATENÜBERTRAGUNG BEENDET"; return &i18n::Texts::TxtTransferDone;
    case CommandResult::Identical: *german = "PC + STEUERUNG SIND IDENTISCH!"; return &i18n::Texts::TxtIdentical;
    case CommandResult::NotIdentical:
      *german = "PC + STEUERUNG NICHT IDENTISCH!";
      return &i18n::Texts::TxtNotIdentical;
    // A refusal is shown with the error list's heading, not with a message of its own.
    case CommandResult::Refused: *german = "PARAMETER     FEHLER"; return &i18n::Texts::TxtErrorListHeading;
    case CommandResult::StoppedByControl:
      *german = "ÜBERTRAGUNGSFEHLER";
      return &i18n::Texts::TxtTransmissionError;
    default: return nullptr;
  }
}

// What the command came to, in one line, in the words the window shows for it.
QString Outcome(const ServiceRecord& r) {
  // The German words are used only when the record carries no shown text. trimmed removes leading
  // and trailing spaces only, so inner runs such as "PARAMETER     FEHLER" stay.
  const char* german = "";
  if (ShownSlot(r.result, &german))
    return (r.shown.isEmpty() ? QString::fromUtf8(german) : r.shown).trimmed();
  switch (r.result) {
    case CommandResult::PortError: return QStringLiteral("port error: %1").arg(r.error);
    case CommandResult::Stopped:
      return QStringLiteral("stopped before its end (window closed, link reset or changed, Ctrl-C, "
                            "SIGTERM or SIGHUP)");
    case CommandResult::NotWritable: return QStringLiteral("nothing written: values that cannot be written in this dialect");
    case CommandResult::WrongDialect:
      return QStringLiteral("nothing written: the control answers in dialect 2, the file's control line names dialect 1");
    default: break;
  }
  // NothingToDo and None end here, as does any result the switches do not name.
  return QStringLiteral("nothing to transfer");
}

// Returns false so that callers can write "return Fail(...)"; reason may be null.
bool Fail(QString* reason, int error) {
  if (reason) *reason = SystemReason(error);
  return false;
}

bool NotAFile(QString* reason, mode_t mode) {
  if (reason) *reason = NotAFileReason(mode);
  return false;
}

// Every folder of path that is missing is made; false with errno.
bool MakeFolders(const QByteArray& path) {
  // Makes each prefix ending at a '/' and then the whole path. Starting at 1 skips the empty
  // prefix of a leading '/': "/a/b" makes "/a", then "/a/b". EEXIST counts as success.
  for (qsizetype at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const QByteArray prefix = path.left(at);
    if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A new name in the folder (a created file, a rename) is on disk only once the folder is.
void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: a folder that cannot be opened is simply not synced.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Closes on every path out of an Append attempt, including continue. That close also drops the
// flock held on the descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // The last chance for the system to report a write it could not complete.
  bool Close() {
    // fd_ is cleared before close, so the destructor never closes the descriptor a second time,
    // even when close fails.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

QString PortText(int comPort, const QString& device) {
  // Worked example: comPort 1 and "/dev/ttyS0" give "COM1 = /dev/ttyS0". A port of 0 or below
  // gives the device alone.
  return comPort > 0 ? QStringLiteral("COM%1 = %2").arg(comPort).arg(device) : device;
}

QByteArray FormatServiceRecord(const ServiceRecord& r) {
  // The offset is in seconds. -19800 gives "-0530": 19800 / 3600 = 5 hours, and 19800 % 3600 / 60
  // = 30 minutes.
  const int offset = r.began.offsetFromUtc();
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? '-' : '+')
                           .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                           .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
  QString dialect = QString::number(r.kind);
  // A command that switched dialect shows both, as "1 -> 2".
  if (r.kindAtStart != r.kind) dialect = QStringLiteral("%1 -> %2").arg(r.kindAtStart).arg(r.kind);
  const QString port = PortText(r.comPort, r.device);
  QString text = QStringLiteral("%1 %2  %3  %4  dialect %5  (%6)\n")
                     .arg(r.began.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), zone, CommandWord(r.command),
                          port, dialect, r.source);
  if (!r.machine.isEmpty()) text += QStringLiteral("  machine  %1\n").arg(r.machine);
  text += QStringLiteral("  file     %1\n").arg(r.file);
  text += QStringLiteral("  control  %1\n").arg(r.control);
  if (!r.snapshot.isEmpty()) text += QStringLiteral("  snapshot %1\n").arg(r.snapshot);
  for (const QString& line : r.values) text += QStringLiteral("  %1\n").arg(line);
  text += QStringLiteral("  outcome  %1\n").arg(Outcome(r));
  // The window's records keep -1 and so have no exit line.
  if (r.exitStatus >= 0) text += QStringLiteral("  exit     %1\n").arg(r.exitStatus);
  text += QLatin1Char('\n');
  return text.toUtf8();
}

QString ServiceLogFailureText(const QString& path, const QString& reason) {
  return QStringLiteral("The service log %1 cannot be written: %2").arg(path, reason);
}

// ---- the file ----

ServiceLog::ServiceLog(const QString& folder, qint64 limit) : folder_(folder), limit_(limit) {}

QString ServiceLog::FilePath() const {
  // The data root is read on each call, so each append takes the current root.
  const QString folder = folder_.isEmpty() ? platform::DataRoot() + QStringLiteral("/log") : folder_;
  return folder + QStringLiteral("/service.log");
}

bool ServiceLog::Append(const QByteArray& record, QString* reason) {
  const QString path = FilePath();
  const QByteArray name = QFile::encodeName(path);
  // The folder is cut from the encoded name, so mkdir and fsync see the same bytes that open uses.
  const QByteArray folder = name.left(name.lastIndexOf('/'));
  const QByteArray old = name + ".1";
  if (!MakeFolders(folder)) return Fail(reason, errno);

  // Another program may roll the file over between our open and our lock: then the name
  // leads to a new file, and that one is taken.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Non-blocking: a FIFO without a reader (or a device) must not hold the transfer; it is
    // refused below, before anything is written to it.
    Fd fd(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    // The open fails for a FIFO that has no reader, because O_NONBLOCK is set in write mode.
    if (fd.get() < 0) return Fail(reason, errno);
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.get(), &held) != 0) return Fail(reason, errno);
    // Anything other than a regular file is refused before it is locked or written to.
    if (!S_ISREG(held.st_mode)) return NotAFile(reason, held.st_mode);
    // The lock is asked for again only when a signal interrupted the wait.
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // If the name now leads to another file (another writer has rolled it over), this descriptor
    // is closed and the name is opened again.
    if (::stat(name.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
      continue;
    // The size > 0 test keeps a limit of 0 from renaming an empty file on every attempt. Without
    // it, all eight attempts would be spent and the append would end with EBUSY.
    if (held.st_size >= limit_ && held.st_size > 0) {
      struct stat before {};
      // A service.log.1 that is not a regular file is refused rather than replaced by the rename.
      if (::stat(old.constData(), &before) == 0 && !S_ISREG(before.st_mode)) return NotAFile(reason, before.st_mode);
      if (::rename(name.constData(), old.constData()) != 0) return Fail(reason, errno);
      // The folder is synced so the rename lasts. The next attempt then creates and takes a new
      // file under the name.
      SyncFolder(folder);
      continue;
    }
    // Each record is followed by its own fsync, so a record reported as kept is on disk.
    if (!WriteFully(fd.get(), record) || ::fsync(fd.get()) != 0) {
      const int error = errno;
      // No half record stays behind: the file is cut back to where it ended before.
      if (::ftruncate(fd.get(), held.st_size) == 0) ::fsync(fd.get());
      return Fail(reason, error);
    }
    // The close result is checked, because close can still report a write that failed.
    if (!fd.Close()) return Fail(reason, errno);
    // An empty file is treated as just created by this open, so the folder is synced to make the
    // new name last.
    if (held.st_size == 0) SyncFolder(folder);
    return true;
  }
  // Reached only when all eight attempts found the file renamed under them.
  return Fail(reason, EBUSY);
}

void ServiceLog::Keep(const ServiceRecord& record) {
  QString reason;
  // A success returns at once. After the first failure, reported_ silences all later ones for this
  // log.
  if (Append(FormatServiceRecord(record), &reason) || reported_) return;
  reported_ = true;
  if (onFailure) onFailure(ServiceLogFailureText(FilePath(), reason));
}

// ---- the recorder ----

void ServiceRecorder::CommandBegins(TransferCommands command, const CommandRequest& request, int kind) {
  // The record is reset to a fresh one, so no values, snapshot, machine or exit status carry over
  // from the command before.
  record_ = ServiceRecord();
  record_.began = QDateTime::currentDateTime();
  record_.source = source_;
  record_.command = command;
  record_.comPort = request.comPort;
  // The device is resolved when the command begins, so the record names what COMn meant at that
  // time.
  record_.device = platform::PortDevicePath(request.comPort, request.device);
  record_.kindAtStart = kind;
  record_.kind = kind;
  record_.file = request.fileName;
  record_.control = request.control;
  open_ = true;
}

void ServiceRecorder::RowDone(const RowOutcome& o) {
  // Each kind adds at most one line, plus an "outside" line for a read beyond the row's limits.
  // Kinds the switch does not name add nothing.
  switch (o.kind) {
    case RowOutcome::Kind::Read:
      record_.values << QStringLiteral("read     %1  %2 -> %3").arg(Text(o.num), Text(o.pc), Text(o.control));
      if (!o.outsideLimits.isEmpty()) record_.values << QStringLiteral("outside  %1").arg(o.outsideLimits);
      break;
    case RowOutcome::Kind::Written:
      record_.values << QStringLiteral("written  %1  %2").arg(Text(o.num), Text(o.pc));
      break;
    case RowOutcome::Kind::Different:
      record_.values << QStringLiteral("differs  %1  PC %2  control %3").arg(Text(o.num), Text(o.pc), Text(o.control));
      break;
    case RowOutcome::Kind::Unconfirmed:
      record_.values << QStringLiteral("unsure   %1  %2  (sent; the answer may have been another frame's)")
                            .arg(Text(o.num), Text(o.pc));
      break;
    case RowOutcome::Kind::Stopped:
    // A stop or a missing answer is logged only when a frame was on its way, since that value may
    // have changed the control.
    case RowOutcome::Kind::NotAnswered:
      if (o.inFlight)
        record_.values << QStringLiteral("inflight %1  %2  (may have reached the control)").arg(Text(o.num), Text(o.pc));
      break;
    // A refusal has its error line; the rest leave nothing to read.
    default: break;
  }
}

void ServiceRecorder::ErrorListed(const QString& line) {
  record_.values << QStringLiteral("error    %1").arg(line);
}

void ServiceRecorder::LineNote(const QString& note) { record_.values << QStringLiteral("line     %1").arg(note); }

void ServiceRecorder::CommandEnds(CommandResult result, int kind, const QString& error) {
  // A CommandEnds without an open command, such as a second one, does nothing.
  if (!open_) return;
  open_ = false;
  record_.result = result;
  record_.kind = kind;
  record_.error = error;
  const char* german = "";
  // The shown text comes from the run's language. For a result with no window text, shown stays
  // empty.
  if (QString i18n::Texts::*slot = ShownSlot(result, &german)) record_.shown = texts_.*slot;
  // The record goes out by non-const reference, so the handler can fill in more fields (a
  // snapshot, for example) before it is kept.
  if (onEnded) onEnded(record_);
}
