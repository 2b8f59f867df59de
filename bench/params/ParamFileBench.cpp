// Opening and storing a full parameter set: 996 parameters, all commented, a 3-line memo
// (the 2000 lines a file holds). Open = read the file from disk, parse, take over into a
// set; store = collect the set, write the bytes, store them safely (temporary file, flush,
// fsync, rename).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "support/ParamFixtures.h"
#include "platform/FileStore.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"

namespace {

void BM_OpenParamFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  QString reason;
  if (!StoreFileSafely(path, MakeFile(996, 996, 3), &reason)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  auto set = std::make_unique<ParameterSet>();
  for (auto _ : state) {
    QByteArray bytes;
    ParamFile file;
    if (!ReadWholeFile(path, &bytes, &reason, kMaxParamFileBytes) || !ReadParamFile(bytes, &file)) {
      state.SkipWithError("cannot read the file");
      return;
    }
    set->TakeOver(file);
    benchmark::DoNotOptimize(set->ParWert[996]);
  }
}

void BM_StoreParamFile(benchmark::State& state) {
  ParamFile loaded;
  if (!ReadParamFile(MakeFile(996, 996, 3), &loaded)) {
    state.SkipWithError("fixture unreadable");
    return;
  }
  auto set = std::make_unique<ParameterSet>();
  set->TakeOver(loaded);
  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  for (auto _ : state) {
    const QByteArray bytes = WriteParamFile(set->ToFile(loaded.control, loaded.memo));
    QString reason;
    if (!StoreFileSafely(path, bytes, &reason)) {
      state.SkipWithError("cannot store the file");
      return;
    }
  }
}

void BM_ParseOnly(benchmark::State& state) {
  const QByteArray bytes = MakeFile(996, 996, 3);
  for (auto _ : state) {
    ParamFile file;
    benchmark::DoNotOptimize(ReadParamFile(bytes, &file));
  }
}

void BM_WriteOnly(benchmark::State& state) {
  ParamFile file;
  ReadParamFile(MakeFile(996, 996, 3), &file);
  for (auto _ : state) benchmark::DoNotOptimize(WriteParamFile(file));
}

}  // namespace

BENCHMARK(BM_OpenParamFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_StoreParamFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_WriteOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

BENCHMARK_MAIN();
