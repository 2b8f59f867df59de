// bench_serial: how fast received bytes reach the program.
//  BM_ByteToHandler  1000 single bytes, each written at the far end after the line was
//                    quiet for 1 ms; time until OnDataAvail runs on the window thread
//                    (counters median_us, p99_us, max_us).
//  BM_ByteToHandlerQSerialPort  the same through QSerialPort's readyRead, the library a Qt
//                    program would take instead (built when Qt's SerialPort module is
//                    installed); at the end our median and p99 are printed as a ratio to its.
//  BM_Receive64KiB   64 KiB written at the far end in one go, until the handler has taken
//                    the last byte.
//  BM_Send64KiB      64 KiB through SendByte (waiting whenever the 4096-byte ring is full)
//                    until the far end has read the last byte.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#ifdef PARLIX_WITH_QSERIALPORT
#include <QSerialPort>
#endif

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

struct Latency {
  double median = 0, p99 = 0;
};
Latency g_ours, g_qserialport;

// 1000 single bytes at the far end of `pty`; `seen` and `handled` are set by the handler
// under test when it has the byte.
Latency MeasureByteToHandler(benchmark::State& state, const PtyPort& pty, bool& seen,
                             const Clock::time_point& handled) {
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      seen = false;
      const auto sent = Clock::now();
      pty.Write(QByteArray(1, static_cast<char>(i)));
      while (!seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      us.push_back(std::chrono::duration<double, std::micro>(handled - sent).count());
    }
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
  return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

void BM_ByteToHandler(benchmark::State& state) {
  Line line;
  Clock::time_point handled;
  bool seen = false;
  line.port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    handled = Clock::now();
    seen = true;
    for (int i = 0; i < count; ++i) p->ReceiveByte();
  };
  g_ours = MeasureByteToHandler(state, line.pty, seen, handled);
}

#ifdef PARLIX_WITH_QSERIALPORT
void BM_ByteToHandlerQSerialPort(benchmark::State& state) {
  PtyPort pty;
  QSerialPort port;
  port.setPortName(QString::fromStdString(pty.SlavePath()));
  if (!port.open(QIODevice::ReadWrite)) {
    state.SkipWithError(qPrintable(port.errorString()));
    return;
  }
  port.setBaudRate(QSerialPort::Baud9600);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
  Clock::time_point handled;
  bool seen = false;
  QObject::connect(&port, &QSerialPort::readyRead, [&] {
    handled = Clock::now();
    seen = true;
    port.readAll();
  });
  g_qserialport = MeasureByteToHandler(state, pty, seen, handled);
}
#endif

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
#ifdef PARLIX_WITH_QSERIALPORT
BENCHMARK(BM_ByteToHandlerQSerialPort)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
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
  if (g_ours.median > 0 && g_qserialport.median > 0)
    std::printf("byte to handler, ours / QSerialPort: median %.2f (%.1f / %.1f us), p99 %.2f (%.1f / %.1f us)\n",
                g_ours.median / g_qserialport.median, g_ours.median, g_qserialport.median,
                g_ours.p99 / g_qserialport.p99, g_ours.p99, g_qserialport.p99);
  return 0;
}
