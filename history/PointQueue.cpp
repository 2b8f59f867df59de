/*
 * Stores command points that could not be committed as JSON files in a "-queue" folder beside the
 * repository and later commits them through the same path as immediate points. EnqueuePoint writes
 * one file per point, its name starting with the UTC time made; CommitQueueLocked lists the files
 * in name order, decodes each and commits it with CommitCommandPoint, removing the file once that
 * succeeds. CommitQueueNow takes the repository's write lock only when something waits.
 * CommitCommandPoints hands several points to Repository::CommitPoints in one call and copies each
 * outcome back.
 */
#include "history/PointQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "history/HistoryRepository.h"
#include "platform/FileStore.h"

namespace history {
namespace {

// Also the filter of Waiting, so a file renamed to ".point.unreadable" is never listed again.
const char kSuffix[] = ".point";

// Bytes as the code points 0..255, which JSON keeps exactly.
QString Text(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
// Inverse of Text: byte 0xE9 is stored as U+00E9 and read back as 0xE9.
QByteArray Bytes(const QJsonValue& v) { return v.toString().toLatin1(); }

// Enums go in as ints and the set as its written file text, so FromJson rebuilds both with the
// same readers.
QJsonObject ToJson(const ParamFile& set, const CommandFacts& f) {
  QJsonArray outcomes;
  for (const RowOutcome& o : f.outcomes)
    outcomes.append(QJsonObject{{"kind", int(o.kind)},
                                {"row", o.row},
                                {"num", Text(o.num)},
                                {"pc", Text(o.pc)},
                                {"control", Text(o.control)},
                                {"code", o.code},
                                {"inFlight", o.inFlight}});
  return {{"machine", f.machine},
          {"command", int(f.command)},
          {"comPort", f.comPort},
          {"device", f.device},
          {"dialect", f.dialect},
          {"result", int(f.result)},
          {"error", f.error},
          {"when", f.when.toString(Qt::ISODateWithMs)},
          {"set", Text(WriteParamFile(set))},
          {"outcomes", outcomes}};
}

// Malformed JSON gives an empty object and false; other missing fields default to zero or empty,
// but a readable set, a machine and a valid time are required. Outcomes are appended, so *f must
// start empty.
bool FromJson(const QByteArray& bytes, ParamFile* set, CommandFacts* f) {
  const QJsonObject o = QJsonDocument::fromJson(bytes).object();
  if (o.isEmpty() || !ReadParamFile(Bytes(o["set"]), set)) return false;
  f->machine = o["machine"].toString();
  f->command = TransferCommands(o["command"].toInt());
  f->comPort = o["comPort"].toInt();
  f->device = o["device"].toString();
  f->dialect = o["dialect"].toInt();
  f->result = CommandResult(o["result"].toInt());
  f->error = o["error"].toString();
  f->when = QDateTime::fromString(o["when"].toString(), Qt::ISODateWithMs);
  for (const QJsonValue& v : o["outcomes"].toArray()) {
    const QJsonObject r = v.toObject();
    RowOutcome out;
    out.kind = RowOutcome::Kind(r["kind"].toInt());
    out.row = r["row"].toInt();
    out.num = Bytes(r["num"]);
    out.pc = Bytes(r["pc"]);
    out.control = Bytes(r["control"]);
    out.code = r["code"].toInt();
    out.inFlight = r["inFlight"].toBool();
    f->outcomes << out;
  }
  return !f->machine.isEmpty() && f->when.isValid();
}

// A missing folder gives an empty list; name order is creation order because every stem begins
// with the time, ties within a millisecond falling to pid and random digits.
QStringList Waiting(const QString& historyFolder) {
  return QDir(QueueFolder(historyFolder)).entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files, QDir::Name);
}

}  // namespace

// committed and unfinishedFirst are always written, so they must not be null; id and why may be.
bool CommitCommandPoint(Repository& repo, const ParamFile& set, const CommandFacts& facts, bool* committed,
                        QString* id, bool* unfinishedFirst, QString* why) {
  std::vector<CommandPoint> one{CommandPoint(&set, &facts)};
  CommitCommandPoints(repo, one);
  const CommandPoint& point = one.front();
  *committed = point.committed;
  *unfinishedFirst = point.unfinishedFirst;
  if (id) *id = point.id;
  if (why) *why = point.why;
  return point.done;
}

void CommitCommandPoints(Repository& repo, std::vector<CommandPoint>& points) {
  std::vector<Repository::PointWork> work;
  work.reserve(points.size());
  for (CommandPoint& p : points)
    work.emplace_back(p.facts->machine, p.facts->when, [&p](const QByteArray* previous) {
      PointDraft draft = DraftPoint(*p.set, *p.facts, previous);
      p.unfinishedFirst = draft.unfinishedFirst;
      return draft;
    });
  QString why;
  const bool kept = repo.CommitPoints(work, &why);
  for (size_t i = 0; i < points.size(); ++i) {
    CommandPoint& p = points[i];
    // When the whole batch fails every point carries its reason; otherwise each carries its own.
    p.why = kept ? work[i].why : why;
    p.done = p.why.isEmpty();
    // A point judged not worth keeping is done but not committed, and gets no id.
    p.committed = p.done && work[i].kept == Repository::Kept::Committed;
    p.id = p.committed ? work[i].id : QString();
  }
}

QString QueueFolder(const QString& historyFolder) { return historyFolder + QStringLiteral("-queue"); }

QString QueuedText(const QString& historyFolder, const QString& why) {
  return QStringLiteral("history %1: %2; points wait in %3 and are committed at the next chance (the next "
                        "transfer, parlix-cli history, a pull)")
      .arg(historyFolder, why, QueueFolder(historyFolder));
}

bool EnqueuePoint(const QString& historyFolder, const ParamFile& set, const CommandFacts& facts, QString* why) {
  const QString folder = QueueFolder(historyFolder);
  if (!QDir().mkpath(folder)) {
    if (why) *why = QStringLiteral("the folder %1 cannot be made").arg(folder);
    return false;
  }
  const QByteArray bytes = QJsonDocument(ToJson(set, facts)).toJson(QJsonDocument::Compact);
  // Named by the time it was made, so that the name orders the queue.
  const QString stem = QStringLiteral("%1/%2-%3-%4")
                           .arg(folder, facts.when.toUTC().toString(QStringLiteral("yyyyMMddTHHmmsszzz")))
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  return StoreNewFile(stem + QLatin1String(kSuffix), bytes, why);
}

bool QueueIsEmpty(const QString& historyFolder) { return Waiting(historyFolder).isEmpty(); }

QueueDrained CommitQueueLocked(Repository& repo) {
  QueueDrained drained;
  const QString folder = QueueFolder(repo.folder());
  // The first commit failure stops the loop, so that point and all after it stay queued in order
  // for the next chance.
  for (const QString& name : Waiting(repo.folder())) {
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray bytes;
    QString why;
    ParamFile set;
    CommandFacts facts;
    // Files over 16 MiB fail the read and are set aside like undecodable ones.
    if (!ReadWholeFile(path, &bytes, &why, 16 * 1024 * 1024) || !FromJson(bytes, &set, &facts)) {
      // Kept for a person to look at; it never blocks the points behind it.
      QFile::rename(path, path + QStringLiteral(".unreadable"));
      drained.notes << QStringLiteral("history %1: the waiting point %2 cannot be read%3; it is kept as %2.unreadable")
                           .arg(repo.folder(), path, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
      continue;
    }
    bool committed = false, unfinishedFirst = false;
    if (!CommitCommandPoint(repo, set, facts, &committed, nullptr, &unfinishedFirst, &why)) {
      drained.error = why;
      break;
    }
    // Removed whether or not a commit was made, since done also covers a point worth nothing.
    QFile::remove(path);
    if (committed) ++drained.committed;
    if (unfinishedFirst) drained.notes << UnfinishedFirstText(facts.machine, facts.command);
  }
  return drained;
}

QueueDrained CommitQueueNow(Repository& repo, int waitMs) {
  // Checked before locking, so an empty queue never waits for the lock; a lock not held returns an
  // empty result with no error and the files stay.
  if (QueueIsEmpty(repo.folder())) return {};
  git::WriteLock lock(repo.gitDir(), waitMs);
  return lock.held() ? CommitQueueLocked(repo) : QueueDrained();
}

QStringList DrainedTexts(const QueueDrained& drained, const QString& historyFolder) {
  QStringList texts = drained.notes;
  if (!drained.error.isEmpty())
    texts << QStringLiteral("history %1: the waiting points cannot be committed: %2").arg(historyFolder, drained.error);
  return texts;
}

}  // namespace history
