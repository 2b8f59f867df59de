// bench_history: a machine of 996 parameters with 1000 points in its history (read-alls, a
// few values changed at each), kept through the same Keeper the window and parlix-cli use.
//  BM_KeepPoint        one more point committed (fsync'd); counter points_per_s.
//  BM_ListPoints       history NAME in the library: the 1000 points, newest first.
//  BM_DiffLastTwo      history diff NAME: the rows that differ between the last two points.
//  BM_DiffFirstLast    the same between the first and the last point.
//  BM_ValuesOverTime   history log NAME NUM and the window's chart: one parameter at every point.
//  BM_CliList, BM_CliDiff  the same through parlix-cli, as a user runs it (process start
//                      included); counter cli_cpu_ms, the process's own user and system time,
//                      which a busy machine does not stretch as it does the wall time.
// A hall: 256 machines read once each by a fleet run, then M12 read again until the history
// holds 1,000 points in all (M12's last point is on top, the others' lie deep below it).
//  BM_HallMachines, BM_HallPoints, BM_HallDiff, BM_HallLog  history, history M12, history
//                      diff M12, history log M12 500 in the library;
//  BM_HallCli*         the same through parlix-cli.
// A burst: 128 machines of a hall, each with a point already, end together (a paced fleet
// run); each gives a read-all with 3 values changed.
//  BM_HallBurst/0      their points kept one after another, each alone;
//  BM_HallBurst/1      kept together, as a fleet run keeps them (one pack, one move of the
//                      branch); counter points_per_s.
// KEEPDIR=1 keeps the data roots for profiling parlix-cli on them.
// Counters: points, repo_kb (the .git folder on disk, packed as the history packs it),
// work_kb (the checked-out file).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <sys/resource.h>

#include "history/HistoryKeeper.h"
#include "history/HistoryQuery.h"
#include "support/ReadAllPoint.h"

namespace {

constexpr int kParams = 996;
constexpr int kPoints = 1000;
const QString kMachine = QStringLiteral("M12");

QByteArray Num3(int i) { return QByteArray::number(i).rightJustified(3, '0'); }

// 996 parameters numbered 000..995 with functions, limits, comments and a memo.
ParamFile BigSet() {
  ParamFile set;
  for (int i = 0; i < kParams; ++i) {
    set.entries.push_back({"AB ", Num3(i), " FUNKTION NUMMER " + QByteArray::number(i), " 9999", "    0",
                           QByteArray::number(i * 7 % 9999).rightJustified(5, ' ')});
    set.comments.push_back("KOMMENTAR " + QByteArray::number(i));
  }
  set.control = "MX-2000 V1.3";
  set.memo = {"MEMO ZEILE 1", "MEMO ZEILE 2"};
  return set;
}

qint64 FolderBytes(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

struct Grown {
  QTemporaryDir root;
  ParamFile set = BigSet();
  std::vector<QByteArray> values;
  std::mt19937 random{12};
  int points = 0;

  QString folder() const { return root.path() + QStringLiteral("/history"); }

  // One read-all in which the control gave every value, three of them changed.
  bool Keep(const QString& machine = kMachine) {
    const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(points++) * 3600);
    return KeepReadAll(folder(), machine, set, &values, &random, 3, when);
  }
};

// KEEPDIR set: the data root stays after the run and is named, for profiling parlix-cli on it.
void KeptForProfiling(Grown& grown) {
  static QStringList named;
  if (!qEnvironmentVariableIsSet("KEEPDIR") || named.contains(grown.root.path())) return;
  grown.root.setAutoRemove(false);
  named << grown.root.path();
  fprintf(stderr, "data root kept: %s\n", qPrintable(grown.root.path()));
}

Grown& History() {
  static Grown grown;
  KeptForProfiling(grown);
  static const bool made = [] {
    for (int i = 0; i < kPoints; ++i)
      if (!grown.Keep()) return false;
    return true;
  }();
  if (!made) std::abort();
  return grown;
}

void Counters(benchmark::State& state) {
  Grown& h = History();
  state.counters["points"] = h.points;
  state.counters["repo_kb"] = double(FolderBytes(h.folder() + QStringLiteral("/.git"))) / 1024;
  state.counters["work_kb"] = double(QFileInfo(h.folder() + QStringLiteral("/M12.par")).size()) / 1024;
}

history::Repository Open() {
  history::Repository repo;
  QString why;
  if (!repo.Open(History().folder(), false, &why)) std::abort();
  return repo;
}

void BM_KeepPoint(benchmark::State& state) {
  Grown& h = History();
  for (auto _ : state)
    if (!h.Keep()) state.SkipWithError("not committed");
  state.counters["points_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  Counters(state);
}

void BM_ListPoints(benchmark::State& state) {
  history::Repository repo = Open();
  for (auto _ : state) {
    QList<history::Point> points;
    QString why;
    if (!history::ListPoints(repo, kMachine, &points, &why) || points.size() < kPoints) state.SkipWithError("list");
  }
  Counters(state);
}

void Diff(benchmark::State& state, bool firstToLast) {
  history::Repository repo = Open();
  QList<history::Point> points;
  QString why;
  history::ListPoints(repo, kMachine, &points, &why);
  for (auto _ : state) {
    history::PointDiff diff;
    if (!history::DiffPoints(repo, kMachine, firstToLast ? points.last().id : QString(), QString(), &diff, &why))
      state.SkipWithError("diff");
  }
  Counters(state);
}

void BM_DiffLastTwo(benchmark::State& state) { Diff(state, false); }

void BM_ValuesOverTime(benchmark::State& state) {
  history::Repository repo = Open();
  for (auto _ : state) {
    history::ParameterHistory values;
    QString why;
    if (!history::ParameterOverTime(repo, kMachine, "500", &values, &why) || values.values.size() < kPoints)
      state.SkipWithError("values");
  }
  Counters(state);
}
void BM_DiffFirstLast(benchmark::State& state) { Diff(state, true); }

void Cli(Grown& h, benchmark::State& state, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PARLIX_HOME"), h.root.path());
  const auto childCpu = [] {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
  };
  const double before = childCpu();
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PARLIX_CLI_EXE), args);
    if (!p.waitForFinished(60000) || p.exitCode() > 1) state.SkipWithError("parlix-cli failed");
  }
  state.counters["cli_cpu_ms"] = (childCpu() - before) / double(state.iterations());
  state.counters["points"] = h.points;
}

void BM_CliList(benchmark::State& state) { Cli(History(), state, {QStringLiteral("history"), kMachine}); }
void BM_CliDiff(benchmark::State& state) { Cli(History(), state, {QStringLiteral("history"), QStringLiteral("diff"), kMachine}); }

constexpr int kHallMachines = 256;
constexpr int kHallPoints = 1000;

Grown& Hall() {
  static Grown grown;
  KeptForProfiling(grown);
  static const bool made = [] {
    for (int i = 1; i <= kHallMachines; ++i)
      if (!grown.Keep(QStringLiteral("M%1").arg(i))) return false;
    while (grown.points < kHallPoints)
      if (!grown.Keep()) return false;
    return true;
  }();
  if (!made) std::abort();
  return grown;
}

history::Repository OpenHall() {
  history::Repository repo;
  QString why;
  if (!repo.Open(Hall().folder(), false, &why)) std::abort();
  return repo;
}

void HallCounters(benchmark::State& state) {
  state.counters["points"] = Hall().points;
  state.counters["repo_kb"] = double(FolderBytes(Hall().folder() + QStringLiteral("/.git"))) / 1024;
}

void BM_HallMachines(benchmark::State& state) {
  history::Repository repo = OpenHall();
  for (auto _ : state) {
    QList<history::MachineSummary> machines;
    QString why;
    if (!history::ListMachines(repo, &machines, &why) || machines.size() != kHallMachines)
      state.SkipWithError("machines");
  }
  HallCounters(state);
}

void BM_HallPoints(benchmark::State& state) {
  history::Repository repo = OpenHall();
  for (auto _ : state) {
    QList<history::Point> points;
    QString why;
    if (!history::ListPoints(repo, kMachine, &points, &why)) state.SkipWithError("points");
  }
  HallCounters(state);
}

void BM_HallDiff(benchmark::State& state) {
  history::Repository repo = OpenHall();
  for (auto _ : state) {
    history::PointDiff diff;
    QString why;
    if (!history::DiffPoints(repo, kMachine, {}, {}, &diff, &why)) state.SkipWithError("diff");
  }
  HallCounters(state);
}

void BM_HallLog(benchmark::State& state) {
  history::Repository repo = OpenHall();
  for (auto _ : state) {
    history::ParameterHistory values;
    QString why;
    if (!history::ParameterOverTime(repo, kMachine, "500", &values, &why)) state.SkipWithError("log");
  }
  HallCounters(state);
}

void BM_HallCliMachines(benchmark::State& state) { Cli(Hall(), state, {QStringLiteral("history")}); }
void BM_HallCliPoints(benchmark::State& state) { Cli(Hall(), state, {QStringLiteral("history"), kMachine}); }
void BM_HallCliDiff(benchmark::State& state) { Cli(Hall(), state, {QStringLiteral("history"), QStringLiteral("diff"), kMachine}); }
void BM_HallCliLog(benchmark::State& state) {
  Cli(Hall(), state, {QStringLiteral("history"), QStringLiteral("log"), kMachine, QStringLiteral("500")});
}

constexpr int kBurstMachines = 128;

void BM_HallBurst(benchmark::State& state) {
  QTemporaryDir root;
  const QString folder = root.path() + QStringLiteral("/history");
  const ParamFile set = BigSet();
  std::vector<std::vector<QByteArray>> values(kBurstMachines);
  std::mt19937 random{7};
  QDateTime when(QDate(2024, 1, 1), QTime(8, 0));
  const auto burst = [&](bool together) {
    std::vector<history::Keeper::Handed> points;
    for (int i = 0; i < kBurstMachines; ++i) {
      auto keeper = std::make_shared<history::Keeper>(QStringLiteral("cli"), folder);
      points.push_back({keeper, set, ReadAllFacts(QStringLiteral("M%1").arg(i), set, &values[size_t(i)], &random, 3, when)});
      when = when.addSecs(1);
    }
    if (together) {
      history::Keeper::KeepTogether(points);
    } else {
      for (const history::Keeper::Handed& p : points) p.keeper->Keep(p.set, p.facts);
    }
  };
  burst(false);
  int points = 0;
  for (auto _ : state) {
    burst(state.range(0) == 1);
    points += kBurstMachines;
  }
  state.counters["points_per_s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
  state.counters["repo_kb"] = double(FolderBytes(folder + QStringLiteral("/.git"))) / 1024;
}

BENCHMARK(BM_HallBurst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HallMachines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallCliMachines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallCliPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallCliDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HallCliLog)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ListPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffLastTwo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffFirstLast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValuesOverTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepPoint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
