// The open and store buttons of a real (offscreen) main window on a full parameter set:
// 996 parameters, all commented, a 3-line memo (the 2000 lines a file holds). Open
// includes filling the grid and the memo; store includes reading the grid's values and the
// memo.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "support/ParamFixtures.h"
#include "app/TForm1.h"
#include "platform/FileStore.h"
#include "params/ParameterSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// A main window under a data root of its own, with the full set stored in a file; every
// file dialog gets that file, every question is answered with its first button.
struct FullSetWindow {
  FullSetWindow() {
    qputenv("PARLIX_HOME", QFile::encodeName(dir.path()));
    QString reason;
    stored = StoreFileSafely(path, MakeFile(996, 996, 3), &reason);
    dialogs::SetResponder([p = path](const dialogs::Request&) { return dialogs::Answer{0, p, 0}; });
    // Made only now: the window reads its configuration from the data root.
    form = std::make_unique<TForm1>();
  }
  ~FullSetWindow() { dialogs::SetResponder(nullptr); }

  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  bool stored = false;
  std::unique_ptr<TForm1> form;
};

void BM_OpenButton(benchmark::State& state) {
  FullSetWindow w;
  if (!w.stored) state.SkipWithError("cannot write the file");
  for (auto _ : state) {
    w.form->SpeedButton6Click();
    if (!w.form->Set.FileLoaded) state.SkipWithError("not loaded");
  }
}

void BM_StoreButton(benchmark::State& state) {
  FullSetWindow w;
  if (!w.stored) state.SkipWithError("cannot write the file");
  w.form->SpeedButton6Click();
  for (auto _ : state) w.form->SpeedButton7Click();
}

}  // namespace

BENCHMARK(BM_OpenButton)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_StoreButton)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
