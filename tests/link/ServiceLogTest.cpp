// The service log: what the engine reports becomes one record per command, appended to the
// file; the file rolls over, and a log that cannot be written costs nothing but one report.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineRig.h"
#include "link/ServiceLog.h"
#include "platform/DataRoot.h"
#include "sim/SimRequests.h"
#include "sim/SimResponder.h"
#include "support/Golden.h"
#include "support/ScratchMount.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "support/TestRows.h"

namespace {

// The records of a log file, each as its lines (without the empty line that ends it).
QList<QStringList> Records(const QString& path) {
  QList<QStringList> records;
  const QString text = QString::fromUtf8(FileBytes(path));
  for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
    records << block.split('\n');
  return records;
}

// The engine rig with the recorder of the window or the tool, its records kept in `log`.
struct LoggedRig {
  LoggedRig() : log(root.path() + "/log") {
    recorder.onEnded = [this](ServiceRecord& record) { log.Keep(record); };
    rig.engine.SetRecorder(&recorder);
  }
  void Start(TransferCommands command, int row, const QString& control) {
    if (rig.engine.Link().TransferBusy) rig.engine.OKClick();  // the window of the command before is closed
    rig.view.panel = false;
    rig.engine.FormActivate({command, row, control, 1, QStringLiteral("/home/service/QM52-07.PAR"), {}, nullptr});
  }
  ScopedDataRoot root;
  EngineRig rig;
  ServiceLog log;
  ServiceRecorder recorder{QStringLiteral("window"), rig.texts};
};

TEST(ServiceLog, ReadAllWriteOneAndCompareLeaveThreeRecordsWithTheirValues) {
  LoggedRig t;
  LoadTable(t.rig.set, {{"001", "  255", "   10"}, {"002", "  255", "   20"}, Heading(), {"004", "  255", "   40"}});
  SimBehaviour b;
  b.dialect = 2;
  SimResponder control(b);
  control.setValue("001", 11);
  control.setValue("002", 20);
  control.setValue("004", 44);

  t.Start(TransferCommands::ReadAll, 1, QStringLiteral("DA220 V2.1"));
  t.rig.Converse(AnsweredBy(control));
  t.rig.set.ParWert[2] = "  123";  // edited in the grid, then written
  t.Start(TransferCommands::WriteOne, 2, QStringLiteral("DA220 V2.1"));
  t.rig.Converse(AnsweredBy(control));
  t.rig.set.ParWert[4] = "   45";
  t.Start(TransferCommands::Compare, 1, QStringLiteral("DA220 V2.1"));
  t.rig.Converse(AnsweredBy(control));
  ASSERT_EQ(control.value("002"), 123);

  const QString path = t.root.path() + "/log/service.log";
  const QList<QStringList> records = Records(path);
  ASSERT_EQ(records.size(), 3) << FileBytes(path).toStdString();
  // A first line for grep and sort: date, time, zone, command, port, dialect, source.
  const QRegularExpression first(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}  \S+  COM1 = )"));
  for (const QStringList& record : records) EXPECT_TRUE(first.match(record[0]).hasMatch()) << record[0].toStdString();
  // The first command found dialect 2, having begun by trying dialect 0.
  EXPECT_TRUE(MatchesGolden("link/golden/three-records.log",
                            WithPlaceholders(WithLogTimes(FileBytes(path)), {{platform::PortDevicePath(1), "<device>"}})));
}

// How a command ends decides its outcome line; the error lines stand as the window lists them.
struct EndCase : NamedRow {
  std::function<void(LoggedRig&)> run;
  QStringList lines;  // after the file and control lines
};

const QString kNotPresent = QStringLiteral("PARAMETER NICHT VORHANDEN");

const EndCase kEndings[] = {
      {"refused single parameter: the heading, as the status still shows the number",
       [](LoggedRig& t) {
         SimBehaviour b;
         b.refuseNumbers = {{2, 0}};
         SimResponder control(b);
         t.Start(TransferCommands::WriteOne, 2, "DA220");
         t.rig.Converse(AnsweredBy(control));
       },
       {"  error    002 =     2" + QString(18, ' ') + kNotPresent, "  outcome  PARAMETER     FEHLER"}},
      {"silent line",
       [](LoggedRig& t) {
         t.Start(TransferCommands::ReadAll, 1, "DA220");
         t.rig.Converse([](const QByteArray&) { return std::nullopt; });
       },
       {"  outcome  STEUERUNG ANTWORTET NICHT"}},
      {"port gone",
       [](LoggedRig& t) {
         t.rig.port.gone = true;
         EXPECT_ANY_THROW(t.Start(TransferCommands::ReadOne, 1, "DA220"));
       },
       {"  outcome  port error: Input/output error: /dev/pts/9 has gone away (adapter unplugged?)"}},
      {"window closed while it runs",
       [](LoggedRig& t) {
         t.Start(TransferCommands::WriteAll, 1, "DA220");
         t.rig.engine.FormClose();
         t.rig.engine.FormClose();  // a second close is no second command
       },
       {"  outcome  stopped before its end (window closed, link reset or changed, Ctrl-C, SIGTERM or "
        "SIGHUP)"}},
};

class ServiceLogEnding : public testing::TestWithParam<EndCase> {};

TEST_P(ServiceLogEnding, NamesItsOutcome) {
  const EndCase& c = GetParam();
  LoggedRig t;
  LoadTable(t.rig.set, Rows(3));
  c.run(t);
  const QList<QStringList> records = Records(t.log.FilePath());
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].mid(3), c.lines);
}

INSTANTIATE_TEST_SUITE_P(, ServiceLogEnding, testing::ValuesIn(kEndings), RowName());

ServiceRecord NumberedRecord(int n) {
  ServiceRecord r;
  r.began = QDateTime::currentDateTime();
  r.source = QStringLiteral("parlix-cli");
  r.command = TransferCommands::Compare;
  r.comPort = 1;
  r.file = QStringLiteral("record-%1").arg(n);
  r.result = CommandResult::Done;
  r.exitStatus = 0;
  return r;
}

TEST(ServiceLog, PassingTheLimitRollsOverKeepingOneOldFile) {
  ScopedDataRoot root;
  const int recordSize = int(FormatServiceRecord(NumberedRecord(10)).size());
  // Three records pass the limit; the fourth goes into a fresh file.
  ServiceLog log(root.path() + "/log", 3 * recordSize - 1);
  const QString current = log.FilePath();
  const QString old = current + ".1";
  QString why;
  auto files = [&] {
    QStringList names;
    for (const QString& path : {current, old}) {
      QStringList numbers;
      if (!QFile::exists(path)) {
        names << QString();
        continue;
      }
      for (const QStringList& r : Records(path)) numbers << r[1].section(' ', -1);
      names << numbers.join(',');
    }
    return names;
  };
  for (int n = 10; n < 13; ++n) ASSERT_TRUE(log.Append(FormatServiceRecord(NumberedRecord(n)), &why));
  EXPECT_EQ(files(), (QStringList{"record-10,record-11,record-12", ""}));
  for (int n = 13; n < 17; ++n) ASSERT_TRUE(log.Append(FormatServiceRecord(NumberedRecord(n)), &why));
  EXPECT_EQ(files(), (QStringList{"record-16", "record-13,record-14,record-15"}));
  for (int n = 17; n < 20; ++n) ASSERT_TRUE(log.Append(FormatServiceRecord(NumberedRecord(n)), &why));
  EXPECT_EQ(files(), (QStringList{"record-19", "record-16,record-17,record-18"}));
  EXPECT_EQ(QDir(root.path() + "/log").entryList(QDir::Files), (QStringList{"service.log", "service.log.1"}));
  EXPECT_EQ(ServiceLog().FilePath(), root.path() + "/log/service.log");
}

// The log of a default ServiceLog rolls over at 10 MB: a file of exactly that size is full,
// one byte less is not.
struct SizeRow : NamedRow {
  qint64 size;
  bool rolled;
};

class ServiceLogDefaultLimit : public testing::TestWithParam<SizeRow> {};

TEST_P(ServiceLogDefaultLimit, IsTenMegabytes) {
  const qint64 size = GetParam().size;
  const QByteArray record = FormatServiceRecord(NumberedRecord(1));
  ScopedDataRoot root;
  ServiceLog log;
  const QString current = log.FilePath();
  ASSERT_TRUE(QDir().mkpath(root.path() + "/log"));
  QFile before(current);
  // Holes, not 10 MB written: only the size counts.
  ASSERT_TRUE(before.open(QIODevice::WriteOnly) && before.resize(size));
  before.close();
  QString why;
  ASSERT_TRUE(log.Append(record, &why)) << why.toStdString();
  const bool rolled = GetParam().rolled;
  EXPECT_EQ(QFileInfo(current).size(), rolled ? record.size() : size + record.size());
  EXPECT_EQ(QFileInfo(current + ".1").size(), rolled ? size : 0);
}

INSTANTIATE_TEST_SUITE_P(, ServiceLogDefaultLimit,
                         testing::Values(SizeRow{"OneByteLess", 10 * 1024 * 1024 - 1, false},
                                         SizeRow{"Exactly", 10 * 1024 * 1024, true}),
                         RowName());

TEST(ServiceLog, AnUnwritableLogIsReportedOnceWithTheSystemsReason) {
  LoggedRig t;
  ASSERT_TRUE(PutFile(t.root.path() + "/log", "a file where the folder belongs"));
  QStringList reports;
  t.log.onFailure = [&](const QString& message) { reports << message; };
  LoadTable(t.rig.set, Rows(3));
  SimResponder control;
  for (int n = 1; n <= 3; ++n) control.setValue(t.rig.set.ParNum[n], uint16_t(n * 10));
  for (TransferCommands command : {TransferCommands::ReadAll, TransferCommands::Compare}) {
    t.Start(command, 1, "DA220");
    t.rig.Converse(AnsweredBy(control));
    EXPECT_EQ(t.rig.view.status, command == TransferCommands::ReadAll ? QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")
                                                    : QString::fromUtf8(" PC + STEUERUNG SIND IDENTISCH!"));
  }
  EXPECT_EQ(t.rig.set.ParWert[3], "  030");
  EXPECT_EQ(reports, QStringList{"The service log " + t.root.path() +
                                 "/log/service.log cannot be written: Not a directory"});
}

TEST(ServiceLog, AFullDiskLeavesNoPartOfTheRecord) {
  ScratchMount disk("size=64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ServiceLog log(disk.path() + "/log");
  QString why;
  const QByteArray first = FormatServiceRecord(NumberedRecord(1));
  ASSERT_TRUE(log.Append(first, &why)) << why.toStdString();
  disk.fill();
  ServiceRecord big = NumberedRecord(2);
  for (int i = 0; i < 500; ++i) big.values << QStringLiteral("read     %1    250 ->   240").arg(i);
  EXPECT_FALSE(log.Append(FormatServiceRecord(big), &why));
  EXPECT_EQ(why, QStringLiteral("No space left on device"));
  EXPECT_EQ(FileBytes(log.FilePath()), first);
}

// Something that is no regular file where the log belongs: refused at once with the reason
// (a FIFO without a reader would hold the open for ever), reported once, never written to
// nor replaced; a transfer goes on without its record.
struct LogNodeCase {
  const char* name;
  SpecialFile kind;
  bool reader;  // a FIFO that someone reads from
  const char* reason;
};

void PrintTo(const LogNodeCase& c, std::ostream* os) { *os << c.name; }

class LogThatIsNoFile : public testing::TestWithParam<LogNodeCase> {};

TEST_P(LogThatIsNoFile, IsRefusedAtOnceAndLeftAsItWas) {
  const LogNodeCase& c = GetParam();
  ScopedDataRoot root;
  ServiceLog log;
  ASSERT_TRUE(QDir().mkpath(root.path() + "/log"));
  std::string why;
  if (!MakeSpecialFile(log.FilePath(), c.kind, &why)) GTEST_SKIP() << why;
  const QByteArray name = QFile::encodeName(log.FilePath());
  struct stat before {};
  ASSERT_EQ(::lstat(name.constData(), &before), 0);
  const int reader = c.reader ? ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (c.reader) {
    ASSERT_GE(reader, 0);
  }

  QStringList reports;
  log.onFailure = [&](const QString& message) { reports << message; };
  auto kept = std::async(std::launch::async, [&] {
    log.Keep(NumberedRecord(1));
    log.Keep(NumberedRecord(2));
  });
  int release = -1;
  if (kept.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the log held the transfer";
    // A reader lets the held opens go on, so that the test can end.
    release = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  kept.wait();
  if (release >= 0) ::close(release);
  EXPECT_EQ(reports, QStringList{ServiceLogFailureText(log.FilePath(), c.reason)});
  EXPECT_TRUE(SameNode(log.FilePath(), before));
  if (c.reader) {
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a record went into the pipe";
    ::close(reader);
  }
}

const char kLogNotAFile[] = "Not a regular file (a device, a pipe or a socket)";

INSTANTIATE_TEST_SUITE_P(
    ServiceLog, LogThatIsNoFile,
    testing::Values(LogNodeCase{"FifoWithoutReader", SpecialFile::Fifo, false, "No such device or address"},
                    LogNodeCase{"FifoWithReader", SpecialFile::Fifo, true, kLogNotAFile},
                    LogNodeCase{"Device", SpecialFile::Device, false, kLogNotAFile},
                    LogNodeCase{"Socket", SpecialFile::Socket, false, "No such device or address"},
                    LogNodeCase{"Folder", SpecialFile::Folder, false, "Is a directory"}),
    [](const testing::TestParamInfo<LogNodeCase>& info) { return std::string(info.param.name); });

// The old log's name taken by something that is no file: the rollover does not replace it.
TEST(ServiceLog, RollsOverOntoNoFileThatIsNoFile) {
  ScopedDataRoot root;
  ServiceLog log(root.path() + "/log", 1);
  QString why;
  const QByteArray first = FormatServiceRecord(NumberedRecord(1));
  ASSERT_TRUE(log.Append(first, &why)) << why.toStdString();
  std::string made;
  if (!MakeSpecialFile(log.FilePath() + ".1", SpecialFile::Fifo, &made)) GTEST_SKIP() << made;
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(log.FilePath() + ".1").constData(), &before), 0);
  EXPECT_FALSE(log.Append(FormatServiceRecord(NumberedRecord(2)), &why));
  EXPECT_EQ(why, kLogNotAFile);
  EXPECT_TRUE(SameNode(log.FilePath() + ".1", before));
  EXPECT_EQ(FileBytes(log.FilePath()), first);
}

}  // namespace
