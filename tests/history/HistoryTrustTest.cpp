// A history that the ordinary git client has spoiled: entries that are no regular file sent
// by a remote, objects damaged by one byte. Nothing is written outside the history, nothing
// is committed over what cannot be read, and each is said.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "history/HistoryFixture.h"
#include "history/PlantIndex.h"

namespace {

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a file that is
// absent never compares equal to an empty expected one.
QByteArray ReadAllOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a colleague commits where a machine's file belongs, by hand with git, in `clone`.
struct HostileEntry {
  // Used by the name generator below as the suffix of each instantiated test.
  const char* name;
  // Builds the hostile entry and stages it in `clone`; the test commits it afterwards. An ASSERT
  // inside this lambda returns only from the lambda, not from the test.
  std::function<void(const GitIsolation& git, const QString& clone, const QString& victim)> make;
  // The prefix that the pull's single note must start with.
  const char* refusedAs;
};

// Five cases. Each stages something other than a regular file at a machine's path.
const HostileEntry kHostile[] = {
    {"LinkToAFileOutside",
     [](const GitIsolation& git, const QString& clone, const QString& victim) {
       // A symbolic link to the victim file. `git add` records it as a link, not as the target's
       // bytes.
       ASSERT_TRUE(QFile::link(victim, clone + "/M12.par"));
       ASSERT_EQ(git.Git(clone, {"add", "M12.par"}).exit, 0);
     },
     "M12.par (a symbolic link)"},
    {"LinkToAMissingFileOutside",
     [](const GitIsolation& git, const QString& clone, const QString& victim) {
       // The link points at a file that does not exist yet. The test later checks that
       // `victim.new` was never created through it.
       ASSERT_TRUE(QFile::link(victim + ".new", clone + "/M12.par"));
       ASSERT_EQ(git.Git(clone, {"add", "M12.par"}).exit, 0);
     },
     "M12.par (a symbolic link)"},
    {"Submodule",
     [](const GitIsolation& git, const QString& clone, const QString&) {
       const QString head = git.Git(clone, {"rev-parse", "HEAD"}).out.trimmed();
       // Mode 160000 is git's submodule (gitlink) entry. The clone's own HEAD serves as the commit
       // id, and the entry is only in the index, so the commit below takes it from there.
       ASSERT_EQ(git.Git(clone, {"update-index", "--add", "--cacheinfo", "160000," + head + ",M12.par"}).exit, 0);
     },
     "M12.par (a submodule)"},
    {"Folder",
     [](const GitIsolation& git, const QString& clone, const QString&) {
       // Putting a file inside `M12.par` makes that path a folder, so git stores a tree where a
       // machine's file belongs.
       ASSERT_TRUE(PutFile(clone + "/M12.par/important.txt", "in a folder"));
       ASSERT_EQ(git.Git(clone, {"add", "M12.par"}).exit, 0);
     },
     "M12.par (a folder)"},
    {"LinkInTheApprovedFolder",
     [](const GitIsolation& git, const QString& clone, const QString& victim) {
       ASSERT_TRUE(QDir().mkpath(clone + "/approved"));
       // The same link one level down, beside a regular `approved/M7.par`, so refusing the link
       // must not drop its regular neighbour.
       ASSERT_TRUE(QFile::link(victim, clone + "/approved/M12.par"));
       ASSERT_TRUE(PutFile(clone + "/approved/M7.par", HistorySet()));
       ASSERT_EQ(git.Git(clone, {"add", "approved"}).exit, 0);
     },
     "approved/M12.par (a symbolic link)"},
};

// Parameterized over kHostile; the history fixture supplies `root`, `git`, `Keep` and the set
// helpers.
class HostileRemote : public HistoryTest, public ::testing::WithParamInterface<HostileEntry> {};

// A colleague pushes a link (or submodule, or folder) as M12.par beside a regular M7.par;
// after a pull, a transfer of M12 writes its point and nothing where the entry leads.
TEST_P(HostileRemote, NothingWrittenOutsideTheHistory) {
  const QString remote = root.path() + "/office.git", clone = root.path() + "/colleague";
  const QString victim = root.path() + "/victimdir/important.txt";
  ASSERT_TRUE(PutFile(victim, "precious"));
  // A bare remote on main and a colleague's clone of it, both under the test's root.
  ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", "-b", "main", remote}).exit, 0);
  ASSERT_EQ(git.Git(root.path(), {"clone", "-q", remote, clone}).exit, 0);
  // Puts the colleague's commits on main, whatever the empty clone's unborn branch is called.
  ASSERT_EQ(git.Git(clone, {"checkout", "-q", "-b", "main"}).exit, 0);
  ASSERT_TRUE(PutFile(clone + "/M7.par", HistorySet()));
  ASSERT_EQ(git.Git(clone, {"add", "M7.par"}).exit, 0);
  // The identity is given per command, so the commit does not depend on any git configuration.
  ASSERT_EQ(git.Git(clone, {"-c", "user.name=c", "-c", "user.email=c@x", "commit", "-q", "-m", "M7"}).exit, 0);
  GetParam().make(git, clone, victim);
  ASSERT_EQ(git.Git(clone, {"-c", "user.name=c", "-c", "user.email=c@x", "commit", "-q", "-m", "M12"}).exit, 0);
  ASSERT_EQ(git.Git(clone, {"push", "-q", "origin", "main"}).exit, 0);

  const QString mine = root.path() + "/mine";
  history::Repository repo;
  QString why;
  // The own history sits under `mine`, apart from the colleague's clone.
  ASSERT_TRUE(repo.Open(mine + "/history", true, &why)) << why.toStdString();
  ASSERT_TRUE(history::SetRemote(repo, remote, &why));
  history::PullResult pulled;
  ASSERT_TRUE(history::Pull(repo, &pulled, &why)) << why.toStdString();
  // Exactly one note: the refused entry. The regular `M7.par` adds none.
  ASSERT_EQ(pulled.notes.size(), 1) << pulled.notes.join('\n').toStdString();
  EXPECT_TRUE(pulled.notes[0].startsWith(GetParam().refusedAs)) << pulled.notes[0].toStdString();
  // The regular file still arrives byte for byte beside the refused entry.
  EXPECT_EQ(ReadAllOf(mine + "/history/M7.par"), HistorySet());
  // Only the LinkInTheApprovedFolder case makes `approved/M7.par`, so only there is it checked.
  if (QFileInfo::exists(clone + "/approved/M7.par")) {
    EXPECT_EQ(ReadAllOf(mine + "/history/approved/M7.par"), HistorySet());
  }

  const ParamFile set = ParsedSet();
  // A point for M12 whose first row is 11. It must replace the refused entry rather than follow
  // it.
  const history::Keeper::Result r =
      Keep(mine, set, Facts("M12", TransferCommands::ReadAll, ReadAll(set, {"11", "7", "250", "OFF", "2500"})));
  ASSERT_TRUE(r.committed) << r.error.toStdString();
  EXPECT_EQ(ReadAllOf(victim), "precious");
  EXPECT_FALSE(QFileInfo::exists(victim + ".new"));
  // Lists hidden files too, so no temporary or renamed file may have appeared next to the victim.
  EXPECT_EQ(QDir(root.path() + "/victimdir").entryList(QDir::Files | QDir::Hidden), QStringList{"important.txt"});
  const QFileInfo written(mine + "/history/M12.par");
  // The point lands as a regular file, not as a link or folder at that path.
  EXPECT_TRUE(written.isFile() && !written.isSymLink());
  // The work tree file matches the committed blob, and the next line confirms it carries the new
  // value.
  EXPECT_EQ(ReadAllOf(mine + "/history/M12.par").toStdString(),
            git.Git(mine + "/history", {"show", "HEAD:M12.par"}).out.toStdString());
  EXPECT_TRUE(git.Git(mine + "/history", {"show", "HEAD:M12.par"}).out.contains("AB 100 WERT A;  255;    0;   11"));
}

// Names each instance after its case, e.g.
// `Entries/HostileRemote.NothingWrittenOutsideTheHistory/Submodule`.
INSTANTIATE_TEST_SUITE_P(Entries, HostileRemote, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Two points of M12 and one of M7, then one object changed by one byte.
struct Damage {
  const char* name;
  const char* object;  // what `git rev-parse` names
  const char* what;    // how the report names it
};

// Three objects, each of which the next M12 point would need to read.
const Damage kDamage[] = {
    {"HeadCommit", "HEAD", "the head commit"},
    {"HeadTree", "HEAD^{tree}", "the tree"},
    {"NewestBlob", "HEAD:M12.par", "M12.par of commit"},
};

class DamagedHistory : public HistoryTest, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // When the base fixture skipped the test, no history is built or damaged.
    if (IsSkipped()) return;
    set = ParsedSet();
    folder = root.path() + "/history";
    // Two M12 points with values 1 and 2, so M12 has a blob in HEAD's tree and a point before it.
    for (const char* value : {"1", "2"})
      ASSERT_TRUE(Read("M12", value).committed);
    // M7 last, so that the head's tree is what M12's next point would be built on.
    ASSERT_TRUE(Read("M7", "3").committed);
    // The branch's head before damage; the test checks that main never moves from it.
    head = git.Git(folder, {"rev-parse", "HEAD"}).out.trimmed();
    const QString id = git.Git(folder, {"rev-parse", GetParam().object}).out.trimmed();
    // A 40-character SHA-1 id is split below into git's loose object layout, `objects/xx/rest`.
    ASSERT_EQ(id.size(), 40);
    damaged = id;
    const QString path = folder + "/.git/objects/" + id.left(2) + "/" + id.mid(2);
    // Makes the object file writable before PutFile rewrites it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QByteArray bytes = ReadAllOf(path);
    // Flips bits of the middle byte, e.g. byte 100 of a 200-byte object. XOR with 0x5a always
    // changes the byte, and the compressed object no longer decodes to content matching its id.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
    ASSERT_TRUE(PutFile(path, bytes));
  }

  // One read-all point of `machine` whose first row is `value`; the other four rows stay fixed.
  history::Keeper::Result Read(const QString& machine, const QByteArray& value) {
    return Keep(root.path(), set, Facts(machine, TransferCommands::ReadAll, ReadAll(set, {value, "7", "250", "OFF", "2500"})));
  }

  ParamFile set;
  QString folder, head, damaged;
};

TEST_P(DamagedHistory, ReportedNeverReplaced) {
  const history::Keeper::Result r = Read("M12", "4");
  EXPECT_FALSE(r.committed);
  // One failure message, naming both the damaged object's id and how the report calls it.
  ASSERT_EQ(failures.size(), 1);
  const std::string said = failures[0].toStdString();
  EXPECT_TRUE(failures[0].contains("the history " + folder + " is damaged: ")) << said;
  EXPECT_TRUE(failures[0].contains(GetParam().what)) << said;
  EXPECT_TRUE(failures[0].contains(damaged)) << said;
  EXPECT_EQ(git.Git(folder, {"rev-parse", "refs/heads/main"}).out.trimmed(), head);

  // The history's views say the same.
  history::Repository repo = Open(root.path());
  QString why;
  QList<history::MachineSummary> machines;
  QList<history::Point> points;
  history::PointDiff diff;
  // The && stops at the first failing call, so `why` holds that call's message.
  const bool listed = history::ListMachines(repo, &machines, &why) && history::ListPoints(repo, "M12", &points, &why) &&
                      history::DiffPoints(repo, "M12", {}, {}, &diff, &why);
  EXPECT_FALSE(listed);
  EXPECT_TRUE(why.contains("is damaged: ")) << why.toStdString();

  // The plant's index too: no plant at all, never an empty one.
  history::PlantIndex index(folder);
  QString indexWhy;
  EXPECT_FALSE(index.Refresh(&indexWhy));
  EXPECT_TRUE(indexWhy.contains("the history " + folder + " is damaged: ")) << indexWhy.toStdString();
  EXPECT_TRUE(indexWhy.contains(damaged)) << indexWhy.toStdString();
  EXPECT_TRUE(index.machines().isEmpty());
}

// A tree below the head damaged: the lists that walk through it name it, never read it as a
// tree without machines (points would then seem removed and added again).
TEST_F(HistoryTest, AnEarlierTreeThatCannotBeReadIsNamed) {
  const ParamFile set = ParsedSet();
  for (const char* value : {"1", "2"})
    ASSERT_TRUE(Keep(root.path(), set, Facts("M12", TransferCommands::ReadAll, ReadAll(set, {value, "7", "250", "OFF", "2500"})))
                    .committed);
  const QString folder = root.path() + "/history";
  // The tree of the first point. HEAD's own tree stays readable, so only walking back through
  // history meets the damage.
  const QString id = git.Git(folder, {"rev-parse", "HEAD~1^{tree}"}).out.trimmed();
  const QString path = folder + "/.git/objects/" + id.left(2) + "/" + id.mid(2);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  QByteArray bytes = ReadAllOf(path);
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
  ASSERT_TRUE(PutFile(path, bytes));

  history::Repository repo = Open(root.path());
  QString listed, pointed;
  QList<history::MachineSummary> machines;
  QList<history::Point> points;
  EXPECT_FALSE(history::ListMachines(repo, &machines, &listed));
  EXPECT_FALSE(history::ListPoints(repo, "M12", &points, &pointed));
  // Both lists must name the tree by its id.
  for (const QString& why : {listed, pointed}) {
    EXPECT_TRUE(why.contains("is damaged: the tree " + id)) << why.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Objects, DamagedHistory, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A lock left by a git client that crashed: the point is committed and its file written,
// and the lock to remove is named; nothing says the history cannot be written.
TEST_F(HistoryTest, StaleIndexLockIsNamedNotTakenForFailure) {
  const ParamFile set = ParsedSet();
  const QString folder = root.path() + "/history";
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  // An empty `index.lock`, as a crashed git client leaves it.
  ASSERT_TRUE(PutFile(folder + "/.git/index.lock", ""));
  // A Keeper built here instead of through `Keep`, so its onNotice can be captured as well.
  history::Keeper keeper("cli", folder);
  QStringList notices;
  keeper.onFailure = [this](const QString& message) { failures << message; };
  keeper.onNotice = [&notices](const QString& message) { notices << message; };
  const history::Keeper::Result r =
      keeper.Keep(set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "OFF", "2500"})));
  EXPECT_TRUE(r.committed) << r.error.toStdString();
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
  // The held lock is reported once, as a notice and not as a failure.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains("the point is committed")) << notices[0].toStdString();
  EXPECT_TRUE(notices[0].contains(folder + "/.git/index.lock is held")) << notices[0].toStdString();
  EXPECT_EQ(ReadAllOf(folder + "/M7.par").toStdString(), git.Git(folder, {"show", "HEAD:M7.par"}).out.toStdString());
}

// Edits made by hand in the history's folder are kept aside, not overwritten.
TEST_F(HistoryTest, EditsInTheWorkTreeAreKeptAside) {
  const ParamFile set = ParsedSet();
  const QString folder = root.path() + "/history";
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  // Overwrites the committed file in the work tree without committing.
  ASSERT_TRUE(PutFile(folder + "/M7.par", "edited by hand"));
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "OFF", "2500"}))).committed);
  // The hand edit is moved to a file named `M7.par.edited-` plus a suffix; exactly one such file
  // must exist.
  const QStringList aside = QDir(folder).entryList({"M7.par.edited-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(ReadAllOf(folder + "/" + aside[0]), "edited by hand");
  // The commit succeeds, yet the moved edit is still reported through onFailure.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("M7.par: edits that were never committed are kept in " + aside[0])) << failures[0].toStdString();
  EXPECT_EQ(ReadAllOf(folder + "/M7.par").toStdString(), git.Git(folder, {"show", "HEAD:M7.par"}).out.toStdString());
  // git's index follows the head: only what was kept aside is new to git.
  EXPECT_EQ(git.Git(folder, {"status", "--porcelain"}).out, "?? " + aside[0] + "\n");
}

}  // namespace

namespace {

// Messages that once misled: each says what is the matter.
struct Misleading {
  // Used as the suffix of each instantiated test.
  const char* name;
  // Makes the case in the test's root; returns what the pull (or open) must say.
  std::function<QString(const GitIsolation& git, const QString& root)> make;
};

const Misleading kMisleading[] = {
    {"RemoteOnAnotherBranch",
     [](const GitIsolation& git, const QString& root) {
       const QString remote = root + "/office.git", clone = root + "/colleague";
       // The remote's only branch is master, while the history keeps its points on main.
       git.Git(root, {"init", "-q", "--bare", "-b", "master", remote});
       git.Git(root, {"clone", "-q", remote, clone});
       PutFile(clone + "/M7.par", HistorySet());
       git.Git(clone, {"add", "M7.par"});
       git.Git(clone, {"-c", "user.name=c", "-c", "user.email=c@x", "commit", "-q", "-m", "M7"});
       git.Git(clone, {"push", "-q", "origin", "HEAD:master"});
       return remote + " holds no branch main, which this history keeps its points on; it has master";
     }},
    {"RemoteThatDoesNotExist",
     [](const GitIsolation&, const QString& root) {
       // Nothing is made; the folder is meant to be absent.
       return "the remote " + root + "/nowhere.git does not exist (no such folder)";
     }},
};

class MisleadingMessages : public HistoryTest, public ::testing::WithParamInterface<Misleading> {};

TEST_P(MisleadingMessages, SayWhatIsTheMatter) {
  const QString expected = GetParam().make(git, root.path());
  history::Repository repo;
  QString why;
  ASSERT_TRUE(repo.Open(root.path() + "/history", true, &why)) << why.toStdString();
  // Only the first case creates `office.git`; otherwise the remote that does not exist is used.
  const QString remote = QFileInfo::exists(root.path() + "/office.git") ? root.path() + "/office.git" : root.path() + "/nowhere.git";
  ASSERT_TRUE(history::SetRemote(repo, remote, &why));
  history::PullResult pulled;
  EXPECT_FALSE(history::Pull(repo, &pulled, &why));
  // The whole message must match, not just a part.
  EXPECT_EQ(why, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MisleadingMessages, ::testing::ValuesIn(kMisleading),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, RepositoryOfAnotherUserIsSaidSo) {
  // Giving the folder to another user needs chown, which only root may do.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the repository to another user";
  const ParamFile set = ParsedSet();
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  const QString folder = root.path() + "/history";
  // Hands the whole history to uid 65534, a user other than the one running the test.
  ASSERT_EQ(QProcess::execute("chown", {"-R", "65534", folder}), 0);
  history::Repository repo;
  QString why;
  EXPECT_FALSE(repo.Open(folder, true, &why));
  EXPECT_EQ(why.toStdString(), (folder + " is a git repository owned by another user; nothing is read or written "
                                          "there (git's safe.directory rule)").toStdString());
}

}  // namespace

namespace {

// HEAD turned by hand in the history's folder: points stay on the history's own branch, and
// HEAD and the work tree come back to it, said once.
struct HandTurn {
  const char* name;
  // The git command run in the history's folder to turn HEAD away from main.
  QStringList checkout;
  // A substring of the one failure message. For the detached case it is only the start, since the
  // commit it was detached at follows.
  const char* said;
};

const HandTurn kHandTurns[] = {
    {"BranchSwitched", {"checkout", "-q", "-b", "other"}, "HEAD was on other; it is back on main"},
    {"Detached", {"checkout", "-q", "--detach"}, "HEAD was detached at "},
};

class HeadTurnedByHand : public HistoryTest, public ::testing::WithParamInterface<HandTurn> {};

TEST_P(HeadTurnedByHand, PointsStayOnTheHistorysBranch) {
  const ParamFile set = ParsedSet();
  const QString folder = root.path() + "/history";
  ASSERT_TRUE(Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}))).committed);
  const QString first = git.Git(folder, {"rev-parse", "main"}).out.trimmed();
  // After this, HEAD is on another branch or detached, with main still at `first`.
  ASSERT_EQ(git.Git(folder, GetParam().checkout).exit, 0);
  const history::Keeper::Result r =
      Keep(root.path(), set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "OFF", "2500"})));
  ASSERT_TRUE(r.committed) << r.error.toStdString();
  // The new point went onto main, directly on the point made before the turn.
  EXPECT_EQ(git.Git(folder, {"rev-parse", "main"}).out.trimmed(), r.id);
  EXPECT_EQ(git.Git(folder, {"rev-parse", "main^"}).out.trimmed(), first);
  // HEAD is back on main and the work tree matches it, with nothing left modified.
  EXPECT_EQ(git.Git(folder, {"symbolic-ref", "HEAD"}).out.trimmed(), "refs/heads/main");
  EXPECT_EQ(ReadAllOf(folder + "/M7.par").toStdString(), git.Git(folder, {"show", "main:M7.par"}).out.toStdString());
  EXPECT_EQ(git.Git(folder, {"status", "--porcelain"}).out, "");
  // The turn is reported once.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains(GetParam().said)) << failures[0].toStdString();
}

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Turns, HeadTurnedByHand, ::testing::ValuesIn(kHandTurns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
