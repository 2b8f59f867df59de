// The open and store buttons of a real (offscreen) main window on a full parameter set:
// 996 parameters, all commented, a 300-line memo. Open includes filling the grid and the
// memo; store includes reading the grid's values and the memo.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "ParamFixtures.h"
#include "app/TForm1.h"
#include "platform/FileStore.h"
#include "params/ParamTable.h"
#include "platform/Dialogs.h"

namespace {

// Every file dialog gets `path`, every question is answered with its first button.
void AnswerWith(const QString& path) {
  dialogs::SetResponder([path](const dialogs::Request&) { return dialogs::Answer{0, path, 0}; });
}

void BM_OpenButton(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("PARLIX_HOME", QFile::encodeName(dir.path()));
  const QString path = dir.filePath("set.par");
  QString reason;
  StoreFileSafely(path, MakeFile(996, 996, 300), &reason);
  TForm1 form;
  AnswerWith(path);
  for (auto _ : state) {
    form.SpeedButton6Click();
    if (!FileLoaded) state.SkipWithError("not loaded");
  }
  dialogs::SetResponder(nullptr);
}

void BM_StoreButton(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("PARLIX_HOME", QFile::encodeName(dir.path()));
  const QString path = dir.filePath("set.par");
  QString reason;
  StoreFileSafely(path, MakeFile(996, 996, 300), &reason);
  TForm1 form;
  AnswerWith(path);
  form.SpeedButton6Click();
  for (auto _ : state) form.SpeedButton7Click();
  dialogs::SetResponder(nullptr);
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
