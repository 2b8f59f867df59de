#pragma once
// Histories in real git repositories: a data root of its own, libgit2 and the ordinary git
// client both kept away from the user's git configuration, points made from outcomes as the
// engine reports them.
#include <gtest/gtest.h>
#include <git2.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "history/HistoryKeeper.h"
#include "history/HistoryQuery.h"
#include "history/HistoryRepository.h"
#include "history/HistorySync.h"
#include "params/ParamFile.h"
#include "support/ParamFixtures.h"
#include "support/TestSupport.h"

// Five parameters and a heading, as the program stores a set; 103 is a switch.
inline QByteArray HistorySet(const QByteArray& control = "QM52 V1.0") {
  return Crlf({"AB .   GRUPPE;     ;     ;", "AB 100 WERT A;  255;    0;   25", "AB 101 WERT B;  255;    0;    7",
               "AB 102 WERT C;  255;    0;  250", "AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 104 WERT D; 9999;    0; 2500",
               control, "#", "", "KOMMENTAR 1", "", "", "", "", "#end", "%", "MEMO", "%end"});
}

inline ParamFile ParsedSet(const QByteArray& bytes = HistorySet()) {
  ParamFile file;
  EXPECT_TRUE(ReadParamFile(bytes, &file));
  return file;
}

// The outcome of row `row` of `set` as the engine records it: its number and the value the
// set holds.
inline RowOutcome Outcome(const ParamFile& set, RowOutcome::Kind kind, int row, const QByteArray& control = {}) {
  RowOutcome o;
  o.kind = kind;
  o.row = row;
  o.num = set.entries[size_t(row - 1)].num;
  o.pc = set.entries[size_t(row - 1)].wert;
  o.control = control;
  return o;
}

// A read-all in which the control gave `values` for rows 2..6 (an empty one: refused).
inline QList<RowOutcome> ReadAll(const ParamFile& set, const QList<QByteArray>& values) {
  QList<RowOutcome> outcomes;
  for (int i = 0; i < values.size(); ++i)
    outcomes << (values[i].isEmpty() ? Outcome(set, RowOutcome::Kind::Refused, i + 2)
                                     : Outcome(set, RowOutcome::Kind::Read, i + 2, values[i]));
  return outcomes;
}

inline history::CommandFacts Facts(const QString& machine, TransferCommands command, const QList<RowOutcome>& outcomes,
                                   const QDateTime& when = QDateTime::currentDateTime()) {
  history::CommandFacts f;
  f.machine = machine;
  f.command = command;
  f.comPort = 1;
  f.device = QStringLiteral("/dev/ttyS0");
  f.dialect = 1;
  f.result = CommandResult::Done;
  f.outcomes = outcomes;
  f.when = when;
  return f;
}

struct GitRun {
  int exit = -1;
  QString out;
  QString err;
};

// Keeps libgit2 and the git program away from the user's configuration: both read their
// global and system settings from an empty folder of the test's.
class GitIsolation {
 public:
  GitIsolation() {
    git_libgit2_init();
    const QByteArray dir = QFile::encodeName(home_.path());
    for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL})
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, dir.constData());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", home_.path());
    env_.insert("XDG_CONFIG_HOME", home_.path());
    env_.insert("GIT_CONFIG_NOSYSTEM", "1");
    env_.insert("LC_ALL", "C");
  }
  ~GitIsolation() { git_libgit2_shutdown(); }
  QString home() const { return home_.path(); }
  const QProcessEnvironment& env() const { return env_; }

  GitRun Git(const QString& dir, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("git"), args);
    GitRun r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(60000)) return r;
    r.exit = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

 private:
  QTemporaryDir home_;
  QProcessEnvironment env_;
};

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
      GTEST_SKIP() << "the git program is not installed (scripts/install-deps --test)";
  }

  // Commits a point into the history of `root`.
  history::Keeper::Result Keep(const QString& root, const ParamFile& set, const history::CommandFacts& facts) {
    history::Keeper keeper(QStringLiteral("cli"), root + "/history");
    keeper.onFailure = [this](const QString& message) { failures << message; };
    return keeper.Keep(set, facts);
  }

  history::Repository Open(const QString& root) {
    history::Repository repo;
    QString why;
    EXPECT_TRUE(repo.Open(root + "/history", false, &why)) << why.toStdString();
    return repo;
  }

  // Where the history in `folder` keeps its objects, as `git count-objects -v` says:
  // "count: N in-pack: N packs: N" (count: the loose ones).
  QString ObjectPlaces(const QString& folder) {
    QStringList kept;
    for (const QString& line : git.Git(folder, {"count-objects", "-v"}).out.split('\n'))
      if (line.startsWith("count:") || line.startsWith("in-pack:") || line.startsWith("packs:")) kept << line;
    return kept.join(' ');
  }

  GitIsolation git;
  ScopedDataRoot root;
  QStringList failures;
};
