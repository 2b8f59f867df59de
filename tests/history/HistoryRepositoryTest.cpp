// The history repository written through libgit2 and read back by the ordinary git client:
// the same file, the same points, the same differences.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

#include "history/HistoryFixture.h"
#include "link/ResultLines.h"
#include "history/PointQueue.h"
#include "support/OrdinaryUser.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using history::Point;

// A fixed time with a +01:00 offset, so the dates git prints for the points are known in advance.
const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 30, 0), Qt::OffsetFromUTC, 3600);

// Three points of M7: a read-all, a compare that found 102 changed, a write-all.
class ThreePoints : public HistoryTest {
 protected:
  // Makes three commits for M7, each one day later than the one before.
  void SetUp() override {
    HistoryTest::SetUp();
    // GTEST_SKIP in the base SetUp only leaves that function, so without this check the points
    // would still be kept with no git program installed.
    if (IsSkipped()) return;
    set = ParsedSet();
    // M7's first point takes every value the control gave; together with the set's own values it
    // equals HistorySet().
    ids << Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"25", "7", "250", "OFF", "2500"}), kMonday)).id;
    // Row 2 is parameter 100, found unchanged; row 4 is 102, found as 99, so the second point
    // differs only there.
    QList<RowOutcome> compare{Outcome(set, RowOutcome::Kind::Same, 2, "25"), Outcome(set, RowOutcome::Kind::Different, 4, "  99")};
    ids << Keep(root.path(), set, Facts("M7", TransferCommands::Compare, compare, kMonday.addDays(1))).id;
    // The outcomes take their pc from this copy while Keep is handed `set`. The third point holds
    // 26 and 1000, so a written row's value comes from its outcome.
    ParamFile written = set;
    // Entries 1 and 5 are parameters 100 and 104.
    written.entries[1].wert = "   26";
    written.entries[5].wert = " 1000";
    QList<RowOutcome> writes;
    for (int row : {2, 3, 4, 5, 6}) writes << Outcome(written, RowOutcome::Kind::Written, row);
    ids << Keep(root.path(), set, Facts("M7", TransferCommands::WriteAll, writes, kMonday.addDays(2))).id;
    // A full 40-character commit id for each point; a failed Keep would leave it shorter.
    for (const QString& id : ids) ASSERT_EQ(id.size(), 40);
    folder = root.path() + "/history";
  }

  ParamFile set;
  QStringList ids;
  QString folder;
};

TEST_F(ThreePoints, GitShowsTheFileOfEveryPoint) {
  // What each point holds: the read, then 102 as the compare found it, then the write's values.
  const QByteArray held[] = {
      HistorySet(),
      HistorySet().replace("AB 102 WERT C;  255;    0;  250", "AB 102 WERT C;  255;    0;   99"),
      HistorySet()
          .replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26")
          .replace("AB 104 WERT D; 9999;    0; 2500", "AB 104 WERT D; 9999;    0; 1000"),
  };
  history::Repository repo = Open(root.path());
  ASSERT_EQ(ids.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QString& id = ids[i];
    QByteArray ours;
    QString why;
    // Only the first nine characters of the id are passed, so an abbreviated id has to be
    // resolved.
    ASSERT_TRUE(history::PointFile(repo, "M7", id.left(9), &ours, &why)) << why.toStdString();
    EXPECT_EQ(ours.toStdString(), held[i].toStdString()) << id.toStdString();
    QProcess show;
    show.setProcessEnvironment(git.env());
    show.setWorkingDirectory(folder);
    // Each machine's point lives in the file named after the machine with ".par".
    show.start("git", {"show", id + ":M7.par"});
    ASSERT_TRUE(show.waitForFinished(30000));
    EXPECT_EQ(show.readAllStandardOutput().toStdString(), held[i].toStdString()) << id.toStdString();
  }
  // The work tree holds the last point, and git finds nothing to commit.
  QByteArray last;
  ASSERT_TRUE(repo.LastPoint("M7", &last));
  EXPECT_EQ(FileBytes(folder + "/M7.par"), last);
  // Empty porcelain output means the work tree and the index match the last commit.
  EXPECT_EQ(git.Git(folder, {"status", "--porcelain"}).out, "");
  EXPECT_EQ(git.Git(folder, {"fsck", "--strict"}).exit, 0);
}

TEST_F(ThreePoints, GitLogListsThePointsWithAuthorAndDate) {
  history::Repository repo = Open(root.path());
  QList<Point> points;
  QString why;
  ASSERT_TRUE(history::ListPoints(repo, "M7", &points, &why)) << why.toStdString();
  QStringList ours;
  for (const Point& p : points)
    ours << QString("%1 %2 %3 %4 %5").arg(p.id, p.who, p.when.toString(Qt::ISODate), p.command).arg(p.rowsChanged);
  // An empty separator prints each trailer's value bare, so it lines up with the fields of a
  // Point.
  const GitRun log = git.Git(folder, {"log", "--format=%H %an %aI %(trailers:key=Command,valueonly,separator=)"
                                             " %(trailers:key=Rows-Changed,valueonly,separator=)", "--", "M7.par"});
  ASSERT_EQ(log.exit, 0) << log.err.toStdString();
  // git ends every line, the last included, with a newline.
  EXPECT_EQ(ours.join('\n') + '\n', log.out);
  EXPECT_EQ(points.size(), 3);
  EXPECT_EQ(points[0].command, "write-all");
  EXPECT_EQ(points[2].rowsChanged, 5);
  // Nobody configured a name: the author is user@host.
  EXPECT_TRUE(points[0].who.contains('@')) << points[0].who.toStdString();
}

TEST_F(ThreePoints, GitDiffAgreesWithHistoryDiff) {
  history::Repository repo = Open(root.path());
  history::PointDiff diff;
  QString why;
  // An empty second point means the latest one, as the check on diff.to shows.
  ASSERT_TRUE(history::DiffPoints(repo, "M7", ids[0], "", &diff, &why)) << why.toStdString();
  EXPECT_EQ(diff.to.id, ids[2]);
  QStringList ours;
  for (const history::RowDifference& d : diff.rows) ours << DifferenceLine(d.num, d.before, d.after);
  // 102 is absent: it holds 250 in both the first and the third point, although it was 99 in
  // between.
  EXPECT_EQ(ours, QStringList({"100..........................   25..................   26",
                               "104.......................... 2500.................. 1000"}));
  // git's diff of the same two points changes exactly those parameter lines.
  const GitRun gitDiff = git.Git(folder, {"diff", "-U0", ids[0], ids[2], "--", "M7.par"});
  QStringList added;
  for (const QString& line : gitDiff.out.split('\n'))
    if (line.startsWith("+AB ")) added << line.mid(4, 3) + " " + line.section(';', 3).trimmed();
  EXPECT_EQ(added, QStringList({"100 26", "104 1000"}));

  // Without points given: the last two. 102 was compared as 99 and written back as 250.
  ASSERT_TRUE(history::DiffPoints(repo, "M7", "", "", &diff, &why));
  EXPECT_EQ(diff.from.id, ids[1]);
  QStringList nums;
  for (const history::RowDifference& d : diff.rows) nums << QString(d.num) + ":" + d.before.trimmed() + ">" + d.after.trimmed();
  EXPECT_EQ(nums, QStringList({"100:25>26", "102:99>250", "104:2500>1000"}));
}

TEST_F(ThreePoints, OneParameterOverTime) {
  history::Repository repo = Open(root.path());
  history::ParameterHistory values;
  QString why;
  ASSERT_TRUE(history::ParameterOverTime(repo, "M7", "102", &values, &why)) << why.toStdString();
  QStringList seen;
  for (const history::ParameterValue& v : values.values) seen << v.value.trimmed();
  // One value per point, oldest first: 250, the compared 99, and 250 written back.
  EXPECT_EQ(seen, QStringList({"250", "99", "250"}));
  // Minimum and maximum come from the row's second and third columns, here 255 and 0.
  EXPECT_EQ(values.max.trimmed(), "255");
  EXPECT_EQ(values.min.trimmed(), "0");
  QStringList changes;
  for (const history::ParameterValue& v : history::ValueChanges(values.values)) changes << v.point.id;
  // ValueChanges keeps the first point and every point whose value differs from the one before, so
  // for 102 that is all three.
  EXPECT_EQ(changes, ids);
  ASSERT_TRUE(history::ParameterOverTime(repo, "M7", "101", &values, &why));
  EXPECT_EQ(history::ValueChanges(values.values).size(), 1);
  // A parameter that no point holds makes ParameterOverTime fail.
  EXPECT_FALSE(history::ParameterOverTime(repo, "M7", "999", &values, &why));
}

// The control line comes before the marker line like a parameter line; it is none.
TEST_F(HistoryTest, ControlLineIsNoParameterOverTime) {
  // The control line is made to look like a parameter line for 100 with the value 99.
  const ParamFile set = ParsedSet(HistorySet("XY 100 LOOKS;  255;    0;   99"));
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  history::Repository repo = Open(root.path());
  history::ParameterHistory values;
  QString why;
  ASSERT_TRUE(history::ParameterOverTime(repo, "M7", "100", &values, &why)) << why.toStdString();
  // The real row's value "    1", not the control line's 99; value(0) gives an empty value rather
  // than failing if nothing was found.
  EXPECT_EQ(values.values.value(0).value, "    1");
  EXPECT_FALSE(history::ParameterOverTime(repo, "M7", "999", &values, &why));
  const ParamFile other = ParsedSet(HistorySet("XY 105 LOOKS;  255;    0;   99"));
  ASSERT_TRUE(Keep(root.path(), other, Facts("M8", TransferCommands::ReadAll, ReadAll(other, {"1", "7", "250", "OFF", "2500"}))).committed);
  // 105 occurs only in M8's control line, so M8 has no such parameter.
  EXPECT_FALSE(history::ParameterOverTime(repo, "M8", "105", &values, &why));
}

TEST_F(ThreePoints, NothingIsCommittedWhenNothingChanged) {
  const history::Keeper::Result again =
      Keep(root.path(), set, Facts("M7", TransferCommands::Compare, {Outcome(set, RowOutcome::Kind::Same, 4, " 250")}));
  EXPECT_FALSE(again.committed);
  EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
  // Still the three commits of SetUp.
  EXPECT_EQ(git.Git(folder, {"rev-list", "--count", "HEAD"}).out.trimmed(), "3");
  // Finding nothing to commit is not reported as a failure.
  EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ThreePoints, MachinesListedWithTheirLastPoint) {
  // M8's first point, nine days after M7's first.
  Keep(root.path(), set, Facts("M8", TransferCommands::ReadAll, ReadAll(set, {"1", "2", "3", "ON", "5"}), kMonday.addDays(9)));
  history::Repository repo = Open(root.path());
  QList<history::MachineSummary> machines;
  QString why;
  ASSERT_TRUE(history::ListMachines(repo, &machines, &why)) << why.toStdString();
  ASSERT_EQ(machines.size(), 2);
  EXPECT_EQ(machines[0].name, "M7");
  // M7's last point is the write-all of SetUp.
  EXPECT_EQ(machines[0].last.id, ids[2]);
  EXPECT_EQ(machines[1].name, "M8");
  EXPECT_EQ(machines[1].last.command, "read-all");
  // One tracked file per machine, next to .gitattributes.
  EXPECT_EQ(git.Git(folder, {"ls-files"}).out, ".gitattributes\nM7.par\nM8.par\n");
  // M8's point is none of M7's.
  QList<Point> points;
  ASSERT_TRUE(history::ListPoints(repo, "M7", &points, &why));
  EXPECT_EQ(points.size(), 3);
}

// Many points: gathered into packs as they come, every one still readable by git and by us.
TEST_F(HistoryTest, ManyPointsArePackedAndStayReadable) {
  const ParamFile set = ParsedSet();
  QStringList ids;
  // Each point gives 100 the value i, so each differs from the one before and all 60 are
  // committed.
  for (int i = 0; i < 60; ++i)
    ids << Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {QByteArray::number(i), "7", "250", "OFF", "2500"}),
                                  kMonday.addSecs(i * 60))).id;
  const QString folder = root.path() + "/history";
  QMap<QString, QString> counts;
  for (const QString& line : git.Git(folder, {"count-objects", "-v"}).out.split('\n', Qt::SkipEmptyParts))
    counts.insert(line.section(':', 0, 0), line.section(':', 1).trimmed());
  // Each point adds at least a commit, a tree and a new M7.par blob, 180 objects in all. Fewer
  // than 30 may stay loose, and at least 120 must sit in packs.
  EXPECT_LT(counts["count"].toInt(), 30);  // loose
  EXPECT_GE(counts["packs"].toInt(), 1);
  EXPECT_GE(counts["in-pack"].toInt(), 120);
  EXPECT_EQ(git.Git(folder, {"fsck", "--strict", "--no-dangling"}).exit, 0);
  history::Repository repo = Open(root.path());
  QList<Point> points;
  QString why;
  ASSERT_TRUE(history::ListPoints(repo, "M7", &points, &why));
  EXPECT_EQ(points.size(), 60);
  QByteArray first;
  ASSERT_TRUE(history::PointFile(repo, "M7", ids[0], &first, &why)) << why.toStdString();
  // Git() decodes its output as UTF-8; the file is plain ASCII, so toLatin1 gives the bytes back
  // unchanged.
  EXPECT_EQ(git.Git(folder, {"show", ids[0] + ":M7.par"}).out.toLatin1(), first);
}

// Two programs keeping points at once (the window and parlix-cli): none is lost, none
// waits for the other, and none is left in the queue.
TEST_F(HistoryTest, PointsKeptAtOnceAreAllKept) {
  const ParamFile set = ParsedSet();
  std::atomic<int> committed{0};
  // Each thread has its own Keeper, as each program would.
  const auto keep = [&](const QString& machine) {
    history::Keeper keeper("cli", root.path() + "/history");
    for (int i = 0; i < 15; ++i) {
      const history::Keeper::Result r =
          keeper.Keep(set, Facts(machine, TransferCommands::ReadAll, ReadAll(set, {QByteArray::number(i), "7", "250", "OFF", "2500"})));
      // A queued point counts as kept; the empty queue checked at the end shows it was committed
      // too.
      if (r.committed || r.queued) ++committed;
    }
  };
  history::Repository made;
  QString why;
  // Made up front, so the threads race only over commits, not over creating the repository.
  ASSERT_TRUE(made.Open(root.path() + "/history", true, &why));
  std::thread one(keep, QStringLiteral("M7")), two(keep, QStringLiteral("M8"));
  one.join();
  two.join();
  EXPECT_EQ(committed, 30);
  EXPECT_EQ(git.Git(root.path() + "/history", {"rev-list", "--count", "HEAD"}).out.trimmed(), "30");
  // 15 commits touch M7.par; the other 15 belong to M8.
  EXPECT_EQ(git.Git(root.path() + "/history", {"log", "--format=%s", "--", "M7.par"}).out.count('\n'), 15);
  EXPECT_TRUE(history::QueueIsEmpty(root.path() + "/history"));
}

// Programs keeping their first points at once, before there is a history (two fleet runs
// starting together): one repository is made, and every point lands in it.
TEST_F(HistoryTest, FirstPointsKeptAtOnceMakeOneHistory) {
  const ParamFile set = ParsedSet();
  for (int round = 0; round < 8; ++round) {
    // A new folder each round, so every round starts with no repository and the four keepers race
    // to create one.
    const QString folder = root.path() + QStringLiteral("/history%1").arg(round);
    std::mutex guard;
    QStringList errors;
    std::vector<std::thread> programs;
    for (int p = 0; p < 4; ++p)
      programs.emplace_back([&, p] {
        history::Keeper keeper("cli", folder);
        const history::Keeper::Result r = keeper.Keep(
            set, Facts(QStringLiteral("M%1").arg(p), TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"})));
        // The threads share `errors`, so each append happens under the mutex.
        const std::lock_guard<std::mutex> lock(guard);
        if (!r.committed && !r.queued) errors << r.error;
      });
    for (std::thread& program : programs) program.join();
    EXPECT_TRUE(errors.isEmpty()) << "round " << round << ": " << errors.join('\n').toStdString();
    // One commit for each of M0..M3.
    EXPECT_EQ(git.Git(folder, {"rev-list", "--count", "HEAD"}).out.trimmed(), "4") << "round " << round;
  }
  // Nothing of the making is left beside them.
  const QStringList left = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".new-");
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// While another program holds the history's lock, a point is not waited for: it goes into
// the queue, said once, and is committed at the next chance with its own time.
TEST_F(HistoryTest, PointQueuedWhileAnotherProgramWrites) {
  history::Repository made;
  QString why;
  const QString folder = root.path() + "/history";
  // Created first, so the git directory exists for the lock file.
  ASSERT_TRUE(made.Open(folder, true, &why));
  const ParamFile set = ParsedSet();
  // Another process holds it, as git or another parlix would.
  QProcess holder;
  // The shell opens the lock file, passed as $0, on descriptor 9 and takes flock on it. It prints
  // "held" and then becomes sleep, which inherits descriptor 9 and keeps the lock.
  holder.start("sh", {"-c", "exec 9>\"$0\"; flock 9; echo held; exec sleep 600", made.gitDir() + "/parlix.lock"});
  // Waits for "held", so the lock is surely taken before the first Keep.
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  history::Keeper keeper("cli", folder);
  keeper.onFailure = [this](const QString& message) { failures << message; };
  // The three points are a second apart, so their order and times can be read back from the log.
  const QDateTime early(QDate(2024, 3, 4), QTime(9, 0, 0), Qt::OffsetFromUTC, 3600);
  for (int i = 0; i < 3; ++i) {
    const history::Keeper::Result r = keeper.Keep(
        set, Facts(QStringLiteral("M%1").arg(i), TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}), early.addSecs(i)));
    EXPECT_TRUE(r.queued);
    EXPECT_FALSE(r.committed);
  }
  // Three points queued, but a single message about it.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("points wait in " + folder + "-queue")) << failures[0].toStdString();
  // rev-parse fails because no commit exists yet.
  EXPECT_NE(git.Git(folder, {"rev-parse", "--verify", "-q", "HEAD"}).exit, 0);
  holder.kill();
  holder.waitForFinished();
  // The next point commits those that wait first.
  ASSERT_TRUE(Keep(root.path(), set, Facts("M9", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  // The queued points keep their own times and come oldest first. The last line, M9's, is taken
  // from git itself because its time is the current one.
  EXPECT_EQ(git.Git(folder, {"log", "--reverse", "--format=%ad %s", "--date=iso"}).out,
            "2024-03-04 09:00:00 +0100 read-all M0: 5 rows changed\n"
            "2024-03-04 09:00:01 +0100 read-all M1: 5 rows changed\n"
            "2024-03-04 09:00:02 +0100 read-all M2: 5 rows changed\n" +
                git.Git(folder, {"log", "-1", "--format=%ad %s", "--date=iso"}).out);
  EXPECT_TRUE(history::QueueIsEmpty(folder));
}

// A history that cannot be written is said once, whatever the reason, and the keeper goes on.
struct UnwritableCase {
  const char* name;
  // Runs against the data root before the keeper is made, to leave the history folder unwritable.
  std::function<void(const QString& root)> spoil;
  bool asOrdinaryUser = false;  // root would write into a read-only folder
};

class UnwritableHistory : public HistoryTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableHistory, ReportedOnceAndNeverThrown) {
  GetParam().spoil(root.path());
  history::Keeper keeper("cli", root.path() + "/history");
  keeper.onFailure = [this](const QString& message) { failures << message; };
  const ParamFile set = ParsedSet();
  // Only the Keep calls run as the ordinary user; it is reset before the permissions are given
  // back.
  std::optional<AsOrdinaryUser> user;
  if (GetParam().asOrdinaryUser) user.emplace();
  for (int i = 0; i < 3; ++i) {
    const history::Keeper::Result r = keeper.Keep(set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {QByteArray::number(i), "7", "250", "OFF", "2500"})));
    EXPECT_FALSE(r.committed);
    EXPECT_FALSE(r.error.isEmpty());
  }
  user.reset();
  // Gives the folders their rights back so the temporary root can be removed. In the cases without
  // these folders chmod fails and its result is ignored.
  for (const char* folder : {"/history/.git", "/history/.git/objects"})
    ::chmod(QFile::encodeName(root.path() + folder).constData(), 0755);
  ASSERT_EQ(failures.size(), 1);
  // Each reason leads to the same opening of the message; only the part after ": " differs.
  EXPECT_TRUE(failures[0].startsWith("The history " + root.path() + "/history cannot be written: ")) << failures[0].toStdString();
}

const UnwritableCase kUnwritable[] = {
    {"AFileInItsPlace", [](const QString& root) { ASSERT_TRUE(PutFile(root + "/history", "not a folder")); }},
    {"AFolderOfSomethingElse", [](const QString& root) { ASSERT_TRUE(PutFile(root + "/history/notes.txt", "mine")); }},
    {"AReadOnlyRepository",
     [](const QString& root) {
       history::Repository repo;
       QString why;
       ASSERT_TRUE(repo.Open(root + "/history", true, &why));
       // The root opens to 0755 for the ordinary user, while .git and its objects become read-only
       // (0555), so no commit can be stored.
       ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
       ASSERT_EQ(::chmod(QFile::encodeName(root + "/history/.git/objects").constData(), 0555), 0);
       ASSERT_EQ(::chmod(QFile::encodeName(root + "/history/.git").constData(), 0555), 0);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Places, UnwritableHistory, ::testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return std::string(info.param.name); });

// A command that got nothing from the control (no answer, a port that failed) touches no
// repository and reports nothing, even where none could be written.
// A merge another git client made (a colleague's branch joined with git merge) among the
// points: a machine's points are listed through it and below it, newest first, and the
// machines list finds each one's last point.
TEST_F(HistoryTest, PointsAreListedThroughAMergeOfAnotherClient) {
  const ParamFile set = ParsedSet();
  // Each read sets 100 to `value`, one hour after kMonday per `hour`.
  const auto read = [&](const QByteArray& value, int hour) {
    return Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {value, "7", "250", "OFF", "2500"}),
                                        kMonday.addSecs(3600 * hour)));
  };
  ASSERT_TRUE(read("1", 0).committed);
  const QString history = root.path() + "/history";
  // The first point's commit, where the colleague's branch starts.
  const QString first = git.Git(history, {"rev-parse", "HEAD"}).out.trimmed();
  ASSERT_TRUE(read("2", 1).committed);
  // The colleague's branch from the first point: parameter 104 of M7 changed, and M8 added.
  ASSERT_EQ(git.Git(history, {"checkout", "-q", "-b", "side", first}).exit, 0);
  // On the side branch 104 of M7 becomes 2400, and M8.par is a copy of that edited file.
  ASSERT_TRUE(PutFile(history + "/M7.par", FileBytes(history + "/M7.par").replace("0; 2500\r\n", "0; 2400\r\n")));
  ASSERT_TRUE(PutFile(history + "/M8.par", FileBytes(history + "/M7.par")));
  ASSERT_EQ(git.Git(history, {"-c", "user.name=ben", "-c", "user.email=ben@pc", "commit", "-q", "-am", "side edit"}).exit, 0);
  ASSERT_EQ(git.Git(history, {"add", "M8.par"}).exit, 0);
  ASSERT_EQ(git.Git(history, {"-c", "user.name=ben", "-c", "user.email=ben@pc", "commit", "-q", "-m", "add M8"}).exit, 0);
  // The history's branch is named main here, or this checkout would fail.
  ASSERT_EQ(git.Git(history, {"checkout", "-q", "main"}).exit, 0);
  const GitRun merged =
      git.Git(history, {"-c", "user.name=ben", "-c", "user.email=ben@pc", "merge", "-q", "--no-ff", "-m", "merge side", "side"});
  ASSERT_EQ(merged.exit, 0) << merged.err.toStdString();
  // A third point on top of the merge.
  ASSERT_TRUE(read("3", 2).committed);

  history::Repository repo = Open(root.path());
  QList<history::Point> points;
  QString why;
  ASSERT_TRUE(history::ListPoints(repo, "M7", &points, &why)) << why.toStdString();
  QStringList commands;
  for (const history::Point& p : points) commands << p.command;
  // The colleague's commits are later than the points (made now, the points in 2024).
  EXPECT_EQ(commands, (QStringList{"read-all", "merge side", "side edit", "read-all", "read-all"}));
  QList<history::MachineSummary> machines;
  ASSERT_TRUE(history::ListMachines(repo, &machines, &why)) << why.toStdString();
  ASSERT_EQ(machines.size(), 2);
  EXPECT_EQ(machines[0].name + " " + machines[0].last.command, "M7 read-all");
  // M8.par reached main through the merge, so the merge is M8's last point.
  EXPECT_EQ(machines[1].name + " " + machines[1].last.command, "M8 merge side");
}

TEST_F(HistoryTest, CommandWithoutValueTouchesNoHistory) {
  const ParamFile set = ParsedSet();
  // A single row that went unanswered: the control gave no value at all.
  const QList<RowOutcome> nothing{Outcome(set, RowOutcome::Kind::NotAnswered, 2)};
  EXPECT_FALSE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, nothing)).committed);
  // Not even the history folder was created.
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/history"));
  ASSERT_TRUE(PutFile(root.path() + "/history", "in the way"));
  // A file now stands where the history belongs, yet a write-all with no outcomes neither fails
  // nor reports anything.
  EXPECT_FALSE(Keep(root.path(), set, Facts("M7", TransferCommands::WriteAll, {})).committed);
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(HistoryTest, BadDefaultNameIsReportedNotCommitted) {
  const ParamFile set = ParsedSet(HistorySet(".hidden"));
  // With no machine the name comes from the control line. ".hidden" is refused because it begins
  // with a dot.
  const history::Keeper::Result r = Keep(root.path(), set, Facts("", TransferCommands::ReadAll, ReadAll(set, {"1", "2", "3", "ON", "5"})));
  EXPECT_FALSE(r.committed);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("must not begin with \".\"")) << failures[0].toStdString();
}

TEST_F(HistoryTest, DefaultNameHintOncePerProgram) {
  // The trailing space is dropped and the inner one becomes "_", giving "QM52_V1.0".
  const ParamFile set = ParsedSet(HistorySet("QM52 V1.0 "));
  QStringList hints;
  for (const char* program : {"cli", "cli", "window"}) {
    history::Keeper keeper(program, root.path() + "/history");
    keeper.onDefaultName = [&](const QString& name) { hints << QString(program) + " " + name; };
    // Static, so the value goes on counting across the loop and each Keep changes 100 and gets
    // committed.
    static int value = 0;
    ASSERT_TRUE(keeper.Keep(set, Facts("", TransferCommands::ReadAll, ReadAll(set, {QByteArray::number(++value), "2", "3", "ON", "5"}))).committed);
  }
  // The second "cli" keeper gives no hint, so the hint comes once per program name rather than
  // once per keeper.
  EXPECT_EQ(hints, QStringList({"cli QM52_V1.0", "window QM52_V1.0"}));
}

}  // namespace
