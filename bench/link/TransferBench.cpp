// bench_link: read-all of a 996-parameter set from the simulated control, through the
// transfer engine, the serial service and a pseudo-terminal (no window).
//  BM_ReadAllUnpaced  the control answers at once; counter params_per_s.
//  BM_ReadAllLogged   the same with the service log recording every value and appending
//                     the record (996 lines, one fsync) at the end of each read-all.
//  BM_ReadAllPaced    the control keeps to 9600 Bd: each request's bytes take their line
//                     time before it answers, and it sends one byte per 1.04 ms. Counters
//                     total_s, wire_s (every request and reply byte, 10 bits at 9600 Bd) and
//                     over_wire_pct.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include "link/SerialLink.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "link/WireFrames.h"
#include "params/ParameterSet.h"
#include "serial/SerialPort.h"
#include "sim/SimControl.h"

namespace {

constexpr int kParams = 996;

// Counts what a window would show; the engine's walk is what is measured.
class CountingView : public TransferView {
 public:
  void CommandStarting() override {}
  void SetStatus(const QString& text) override { status = text; }
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void ValueStored(int, const QByteArray&) override { ++values; }
  void ClearResultLines() override {}
  void AddResultLine(const QString&) override { ++lines; }
  void SetHeading(const QString&) override {}
  void ShowResultPanel() override {}
  void ShowOk(bool) override {}
  void NoAnswer() override { ++noAnswers; }
  void CloseWindow() override {}
  QString status;
  int values = 0, lines = 0, noAnswers = 0;
};

// Entries 1..996 numbered 001..996, values spread over 0..65535.
void LoadSet(ParameterSet& set) {
  for (int i = 1; i <= kParams; ++i) {
    set.ParNum[i] = QByteArray::number(i).rightJustified(3, '0');
    set.ParMax[i] = "65535";
    set.ParWert[i] = QByteArray::number(i * 65 % 65536).rightJustified(5, ' ');
  }
  set.ListEnd = kParams + 2;
  set.FileLoaded = true;
}

// One read-all; false when it did not end with every value taken.
struct Run {
  SimControl control;
  TSerialPort port;
  QTimer timer;
  SerialTransferPort linkPort{&port};
  std::unique_ptr<ReplyTimer> replyTimer = MakeReplyTimer(&timer);
  CountingView view;
  ParameterSet set;
  i18n::Texts texts = i18n::TextsFor(1);
  TransferEngine engine{set, texts, linkPort, *replyTimer, view};
  ServiceLog log;
  ServiceRecorder recorder{QStringLiteral("bench"), texts};

  explicit Run(const SimBehaviour& b, bool logged = false) : control(b) {
    if (logged) {
      recorder.onEnded = [this](ServiceRecord& record) { log.Keep(record); };
      log.onFailure = [](const QString& message) { qFatal("%s", qPrintable(message)); };
      engine.SetRecorder(&recorder);
    }
    LoadSet(set);
    for (int i = 1; i <= kParams; ++i) control.setValue(set.ParNum[i], uint16_t(i * 7 % 65536));
    QString error;
    if (!control.start(1, &error, true)) qFatal("%s", qPrintable(error));
    QObject::connect(&timer, &QTimer::timeout, [this] { engine.Timer1Timer(); });
    port.OnDataAvail = [this](TSerialPort* p, uint16_t count) { engine.SerialPort1DataAvail(TakeReceivedBytes(p, count)); };
    port.SetComNumber(1);
    port.SetOpen(true);
    engine.AssumeLink(2, true);
  }
  bool readAll() {
    view.values = 0;
    CommandRequest request;
    request.command = TransferCommands::ReadAll;
    request.selectedRow = 1;
    request.control = QStringLiteral("DA220");
    engine.FormActivate(request);
    while (engine.Link().RunningOp != Operation::None) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    engine.FormClose();
    return view.values == kParams && view.noAnswers == 0 && view.lines == 0;
  }
  // Seconds the bytes of one read-all take on a 9600-Bd line.
  double wireSeconds() const {
    int64_t bytes = 0;
    for (int i = 1; i <= kParams; ++i)
      bytes += BuildRequest(2, true, set.ParNum[i], 0).size() + SimResponder::ValueReply(2, set.ParNum[i], uint16_t(i * 7 % 65536)).size();
    return bytes * 10.0 / 9600.0;
  }
};

void BM_ReadAllUnpaced(benchmark::State& state, bool logged) {
  SimBehaviour b;
  b.dialect = 2;
  Run run(b, logged);
  for (auto _ : state)
    if (!run.readAll()) state.SkipWithError("the read-all did not take every value");
  state.counters["params_per_s"] = benchmark::Counter(double(kParams) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ReadAllPaced(benchmark::State& state) {
  SimBehaviour b;
  b.dialect = 2;
  b.pace = true;
  Run run(b);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!run.readAll()) state.SkipWithError("the read-all did not take every value");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perRun = total / double(state.iterations());
  const double wire = run.wireSeconds();
  state.counters["total_s"] = perRun;
  state.counters["wire_s"] = wire;
  state.counters["over_wire_pct"] = (perRun / wire - 1.0) * 100.0;
}

BENCHMARK_CAPTURE(BM_ReadAllUnpaced, , false)->Name("BM_ReadAllUnpaced")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadAllUnpaced, Logged, true)->Name("BM_ReadAllLogged")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ReadAllPaced)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("PARLIX_HOME", QFile::encodeName(home.path()));
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
