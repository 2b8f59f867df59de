// bench_serial: how fast received bytes reach the program.
//  BM_ByteToHandler  1000 single bytes, each written at the far end after the line was
//                    quiet for 1 ms; time until OnDataAvail runs on the window thread
//                    (counters median_us, p99_us, max_us).
//  BM_Receive64KiB   64 KiB written at the far end in one go, until the handler has taken
//                    the last byte.
//  BM_Send64KiB      64 KiB through SendByte (waiting whenever the 4096-byte ring is full)
//                    until the far end has read the last byte.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "support/PtyPort.h"
#include "serial/SerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Line {
  PtyPort pty;
  TSerialPort port;
  Line() {
    pty.LinkAs(1);
    port.SetComNumber(1);
    port.SetOpen(true);
  }
};

void BM_ByteToHandler(benchmark::State& state) {
  Line line;
  Clock::time_point handled;
  bool seen = false;
  line.port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    handled = Clock::now();
    seen = true;
    for (int i = 0; i < count; ++i) p->ReceiveByte();
  };
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      seen = false;
      const auto sent = Clock::now();
      line.pty.Write(QByteArray(1, static_cast<char>(i)));
      while (!seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      us.push_back(std::chrono::duration<double, std::micro>(handled - sent).count());
    }
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

void BM_Receive64KiB(benchmark::State& state) {
  Line line;
  const QByteArray data = Pattern(64 * 1024);
  qsizetype got = 0;
  line.port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    for (int i = 0; i < count; ++i) p->ReceiveByte();
    got += count;
  };
  for (auto _ : state) {
    got = 0;
    std::thread writer([&] { line.pty.Write(data); });
    while (got < data.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    writer.join();
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_Send64KiB(benchmark::State& state) {
  Line line;
  const QByteArray data = Pattern(64 * 1024);
  for (auto _ : state) {
    QByteArray arrived;
    std::thread reader([&] { arrived = line.pty.Read(data.size(), 30000); });
    for (char c : data) {
      for (;;) {
        try {
          line.port.SendByte(static_cast<uint8_t>(c));
          break;
        } catch (const EOutputBufferTooSmall&) {
          std::this_thread::yield();
        }
      }
    }
    reader.join();
    if (arrived != data) state.SkipWithError("bytes lost or out of order");
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}

BENCHMARK(BM_ByteToHandler)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receive64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Send64KiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("PARLIX_HOME", QFile::encodeName(home.path()));
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
