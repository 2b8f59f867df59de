// bench_web: a hall of 256 machines, 250 parameters each, 1000 points in all (read-alls, a
// few values changed at each), kept through the Keeper the programs use; half of the
// machines have an approved set. A machine of 1000 points of its own for the chart.
//  BM_IndexBuild       the index made from nothing (serve's first request).
//  BM_IndexNewPoint    one more point committed and the index brought up to it.
//  BM_HallData         the hall page's data (index current), as JSON bytes.
//  BM_MachineData      a machine page's data.
//  BM_ParameterData    a parameter page's data across the hall.
//  BM_ChartData        a chart's data of 1000 points.
//  BM_Serve            parlix-cli serve on 127.0.0.1 answering every route of every machine;
//                      counters rss_mb (its peak resident memory, VmHWM) and new_point_ms (from
//                      a point's commit to the first answer of the hall page's poll, every
//                      1000 ms as the page asks, that holds it).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <random>

#include "history/Approved.h"
#include "support/ReadAllPoint.h"
#include "web/PlantData.h"

namespace {

constexpr int kParams = 250;
constexpr int kMachines = 256;
constexpr int kPoints = 1000;

QByteArray Num3(int i) { return QByteArray::number(100 + i).rightJustified(3, '0'); }

ParamFile Set() {
  ParamFile set;
  for (int i = 0; i < kParams; ++i) {
    set.entries.push_back({"AB ", Num3(i), " FUNKTION NUMMER " + QByteArray::number(i), " 9999", "    0",
                           QByteArray::number(i * 7 % 9999).rightJustified(5, ' ')});
    set.comments.push_back("KOMMENTAR " + QByteArray::number(i));
  }
  set.control = "QM52 V1.0";
  set.memo = {"MEMO"};
  return set;
}

QString Name(int m) { return QStringLiteral("press-%1").arg(m, 3, 10, QLatin1Char('0')); }

struct Plant {
  QTemporaryDir root;
  ParamFile set = Set();
  std::mt19937 random{7};
  QHash<QString, std::vector<QByteArray>> values;
  int points = 0;

  QString folder() const { return root.path() + QStringLiteral("/history"); }

  bool Keep(const QString& machine) {
    const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(points++) * 600);
    return KeepReadAll(folder(), machine, set, &values[machine], &random, 3, when);
  }

  bool Approve() {
    history::Repository repo;
    QString why;
    if (!repo.Open(folder(), false, &why)) return false;
    QList<history::Approval> approvals;
    QByteArray bytes;
    for (int m = 0; m < kMachines; m += 2) {
      if (bytes.isEmpty() && !repo.LastPoint(Name(m), &bytes)) return false;
      approvals.append({Name(m), bytes});
    }
    return history::Approve(repo, approvals, {}, QDateTime::currentDateTime(), nullptr, &why);
  }
};

Plant& Hall() {
  static Plant plant;
  static const bool made = [] {
    for (int i = 0; i < kPoints; ++i)
      if (!plant.Keep(Name(i < kMachines ? i : int(plant.random() % kMachines)))) return false;
    return plant.Approve();
  }();
  if (!made) std::abort();
  return plant;
}

Plant& LongMachine() {
  static Plant plant;
  static const bool made = [] {
    for (int i = 0; i < kPoints; ++i)
      if (!plant.Keep(QStringLiteral("long"))) return false;
    return true;
  }();
  if (!made) std::abort();
  return plant;
}

history::PlantIndex& Index() {
  static history::PlantIndex index(Hall().folder());
  QString why;
  if (!index.Refresh(&why)) std::abort();
  return index;
}

void BM_IndexBuild(benchmark::State& state) {
  Hall();
  for (auto _ : state) {
    history::PlantIndex index(Hall().folder());
    QString why;
    if (!index.Refresh(&why) || index.machines().size() != kMachines) state.SkipWithError("index");
  }
  state.counters["machines"] = kMachines;
  state.counters["points"] = Hall().points;
}

void BM_IndexNewPoint(benchmark::State& state) {
  history::PlantIndex& index = Index();
  for (auto _ : state) {
    state.PauseTiming();
    if (!Hall().Keep(Name(int(Hall().random() % kMachines)))) state.SkipWithError("keep");
    state.ResumeTiming();
    QString why;
    if (!index.Refresh(&why) || index.lastReread() != 1) state.SkipWithError("refresh");
  }
}

void BM_HallData(benchmark::State& state) {
  history::PlantIndex& index = Index();
  for (auto _ : state) {
    QString why;
    index.Refresh(&why);
    const QByteArray json = QJsonDocument(web::HallJson(index)).toJson(QJsonDocument::Compact);
    benchmark::DoNotOptimize(json.data());
    state.counters["kb"] = double(json.size()) / 1024;
  }
}

void BM_MachineData(benchmark::State& state) {
  history::PlantIndex& index = Index();
  for (auto _ : state) {
    QJsonObject json;
    if (!web::MachineJson(index, Name(5), &json)) state.SkipWithError("machine");
    benchmark::DoNotOptimize(QJsonDocument(json).toJson(QJsonDocument::Compact).data());
  }
}

void BM_ParameterData(benchmark::State& state) {
  history::PlantIndex& index = Index();
  int n = 0;
  for (auto _ : state) {
    QJsonObject json;
    // Another parameter each time: the files' entries are read, not only those kept.
    if (!web::ParameterJson(index, Num3(n++ % kParams), &json)) state.SkipWithError("parameter");
    benchmark::DoNotOptimize(QJsonDocument(json).toJson(QJsonDocument::Compact).data());
  }
}

void BM_ChartData(benchmark::State& state) {
  static history::PlantIndex index(LongMachine().folder());
  QString why;
  if (!index.Refresh(&why)) std::abort();
  for (auto _ : state) {
    QJsonObject json;
    if (!web::ChartJson(index, QStringLiteral("long"), Num3(100), &json, &why)) state.SkipWithError("chart");
    benchmark::DoNotOptimize(QJsonDocument(json).toJson(QJsonDocument::Compact).data());
  }
  state.counters["points"] = kPoints;
}

double PeakMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

void BM_Serve(benchmark::State& state) {
  Plant& plant = Hall();
  QProcess serve;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PARLIX_HOME"), plant.root.path());
  serve.setProcessEnvironment(env);
  serve.start(QStringLiteral(PARLIX_CLI_EXE), {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  if (!serve.waitForReadyRead(30000)) return state.SkipWithError("serve did not start");
  const QRegularExpressionMatch port = QRegularExpression(QStringLiteral(":(\\d+)/")).match(QString::fromUtf8(serve.readAllStandardOutput()));
  httplib::Client client("127.0.0.1", port.captured(1).toInt());
  client.set_read_timeout(60, 0);
  double newPointMs = 0;
  for (auto _ : state) {
    for (int m = 0; m < kMachines; ++m) {
      const std::string name = Name(m).toStdString();
      for (const std::string& path : {"/api/machine/" + name, "/api/chart/" + name + "?num=150", "/api/parameter/" + Num3(m % kParams).toStdString()})
        if (auto r = client.Get(path.c_str()); !r || r->status != 200) state.SkipWithError(("route " + path).c_str());
    }
    // The hall page's poll, as the page asks it, after a new point.
    auto first = client.Get("/api/hall");
    if (!first) return state.SkipWithError("hall");
    const QString head = QJsonDocument::fromJson(QByteArray::fromStdString(first->body)).object()[QStringLiteral("head")].toString();
    QElapsedTimer since;
    plant.Keep(Name(3));
    since.start();
    for (;;) {
      auto r = client.Get(("/api/hall?since=" + head.toStdString()).c_str());
      if (r && r->body.find("\"same\"") == std::string::npos) break;
      QThread::msleep(1000);
    }
    newPointMs = double(since.elapsed());
  }
  state.counters["rss_mb"] = PeakMb(serve.processId());
  state.counters["new_point_ms"] = newPointMs;
  serve.terminate();
  serve.waitForFinished(30000);
}

BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexNewPoint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HallData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParameterData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serve)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
