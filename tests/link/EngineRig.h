#pragma once
// The transfer engine with recording stand-ins for its port, timer and window: no real time,
// no device. Tests drive it step by step or let a simulated control answer every frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/LinkTestUtil.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "link/TransferEngine.h"
#include "link/WireFrames.h"
#include "params/ParameterSet.h"
#include "sim/SimRequests.h"
#include "sim/SimResponder.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class RecordingPort : public TransferPort {
 public:
  void DiscardOutput() override { Check(), ++discards; }
  void DiscardInput() override { Check(), ++discards; }
  void Send(const QByteArray& frame) override {
    Check();
    open = true;  // a closed port opens on send
    sent << frame;
    if (clock) sentAt << *clock;
  }
  void SetOpen(bool value) override {
    if (value) Check();
    open = value;
  }
  void SetComNumber(int port) override { comNumber = port; }

  // Every call that needs the device raises while it is gone (adapter unplugged).
  bool gone = false;
  int failures = 0;
  QList<QByteArray> sent;
  QList<int64_t> sentAt;  // the rig's clock at each send
  const int64_t* clock = nullptr;
  bool open = true;
  int comNumber = 0;
  int discards = 0;

 private:
  void Check() {
    if (!gone) return;
    ++failures;
    throw std::runtime_error("Input/output error: /dev/pts/9 has gone away (adapter unplugged?)");
  }
};

// The reply timer and the clock, moved by the test: a tick is the interval running out.
class ManualTimer : public ReplyTimer {
 public:
  void Start() override {
    if (!running) {
      ++freshStarts;
      deadline = now + 500000;
    }
    running = true;
  }
  void StartFor(int ms) override {
    ++freshStarts;
    ++quietWaits;
    deadline = now + int64_t(ms) * 1000;
    running = true;
  }
  void Stop() override { running = false; }
  bool Running() const override { return running; }
  int64_t NowUs() const override { return now; }
  bool running = false;
  int freshStarts = 0;  // intervals begun; a start while running does not begin one
  int quietWaits = 0;   // quiet waits after the last answer of a write
  int64_t now = 1000000;
  int64_t deadline = 0;
};

// Microseconds that `bytes` take on a 9600-Bd line.
inline int64_t WireUs(const QByteArray& bytes) { return int64_t(bytes.size()) * 10 * 1000000 / 9600 + 1; }

class RecordingView : public TransferView {
 public:
  void CommandStarting() override { ++activations; }
  void SetStatus(const QString& text) override { status = text; }
  void SetProgressRange(int minimum, int maximum) override { progressMin = minimum, progressMax = maximum; }
  void SetProgress(int position) override {
    progress = position;
    progressSeen << position;
  }
  void ValueStored(int row, const QByteArray& text) override { cells[row] = text; }
  void ClearResultLines() override { lines.clear(); }
  void AddResultLine(const QString& line) override { lines << line; }
  void DifferenceListed(int index) override { differenceLines[index] = int(lines.size()) - 1; }
  void DifferenceSettled(int index) override { settled << index; }
  void DifferenceLineChanged(int index, const QString& line) override { lines[differenceLines[index]] = line; }
  void DifferencesWithdrawn() override { ++withdrawals; }
  void SetHeading(const QString& text) override { heading = text; }
  void ShowResultPanel() override { panel = true; }
  void ShowOk(bool visible) override { ok = visible; }
  void NoAnswer() override { ++noAnswers; }
  void CloseWindow() override {
    ++closes;
    if (onClose) onClose();
  }

  std::function<void()> onClose;
  int activations = 0;
  QString status;
  int progressMin = -1, progressMax = -1, progress = -1;
  QList<int> progressSeen;
  QMap<int, QByteArray> cells;  // grid value cells set
  QStringList lines;
  QMap<int, int> differenceLines;  // difference index -> its line
  QList<int> settled;              // differences settled, in order
  QString heading;
  bool panel = false;  // the button hides it before each command
  bool ok = false;
  int noAnswers = 0;
  int closes = 0;
  int withdrawals = 0;  // the link changed after a compare
};

// One parameter row of a test table.
struct Row {
  QByteArray num, max, wert;
};
inline Row Heading() { return {".  ", "     ", "     "}; }

// Rows 1..N of `set`; ListEnd = N + 2, a file counts as loaded.
inline void LoadTable(ParameterSet& set, const std::vector<Row>& rows) {
  for (int i = 1; i < kTableSlots; ++i) {
    set.ParNum[i].clear();
    set.ParMax[i].clear();
    set.ParWert[i].clear();
  }
  int i = 0;
  for (const Row& r : rows) {
    ++i;
    set.ParNum[i] = r.num;
    set.ParMax[i] = r.max;
    set.ParMin[i] = r.num == ".  " ? QByteArray() : QByteArray("    0");
    set.ParWert[i] = r.wert;
  }
  set.ListEnd = int(rows.size()) + 2;
  set.FileLoaded = true;
}

// n parameter rows numbered 001.., limit 255, values 1..n modulo 256.
inline std::vector<Row> Rows(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({QByteArray::number(i).rightJustified(3, '0'), "  255",
                    QByteArray::number(i % 256).rightJustified(5, ' ')});
  return rows;
}

class EngineRig {
 public:
  EngineRig() : engine(set, texts, port, timer, view) {
    port.clock = &timer.now;
    view.onClose = [this] { engine.FormClose(); };
  }

  // A transfer button and the window's activation.
  void Start(TransferCommands command, int row = 1, const QString& control = QStringLiteral("DA220")) {
    view.panel = false;
    engine.FormActivate({command, row, control, 1, {}, {}, nullptr});
  }
  // The bytes arrive once the last frame and they could have crossed the line.
  void Answer(const QByteArray& bytes) {
    if (!port.sentAt.isEmpty())
      timer.now = std::max(timer.now, port.sentAt.back() + WireUs(port.sent.back()) + WireUs(bytes));
    engine.SerialPort1DataAvail(bytes);
  }
  // The bytes arrive `us` after the last frame went out (sooner than it can cross the line
  // when `us` is small), or now.
  void AnswerAt(int64_t us, const QByteArray& bytes) {
    timer.now = std::max(timer.now, port.sentAt.back() + us);
    engine.SerialPort1DataAvail(bytes);
  }
  void AnswerNow(const QByteArray& bytes) { engine.SerialPort1DataAvail(bytes); }
  void Wait(int64_t us) { timer.now += us; }
  void Tick() {
    ASSERT_TRUE(timer.running) << "the reply timer is off";
    timer.now = std::max(timer.now, timer.deadline);
    engine.Timer1Timer();
  }
  bool Running() const { return engine.Link().RunningOp != Operation::None; }
  // The link as if a reply had set it (a test of a known dialect).
  void Assume(int kind, bool confirmed) { engine.AssumeLink(kind, confirmed); }

  // Frames sent since the last call.
  QList<QByteArray> NewFrames() {
    QList<QByteArray> out = port.sent.mid(taken_);
    taken_ = port.sent.size();
    return out;
  }

  // Lets `answer` reply to every frame until the command ends: a reply (delivered in
  // `pieces` batches) or, for nothing, the time-out. At most `limit` frames.
  void Converse(const std::function<std::optional<QByteArray>(const QByteArray&)>& answer,
                int pieces = 1, int limit = 20000) {
    while (Running() && port.sent.size() < limit) {
      const QList<QByteArray> frames = NewFrames();
      if (frames.isEmpty()) {
        // The reply led to no frame (a refusal left to the time-out).
        if (!timer.running) {
          ADD_FAILURE() << "a command runs, sent nothing and waits for nothing";
          return;
        }
        Tick();
        continue;
      }
      const std::optional<QByteArray> reply = answer(frames.back());
      if (!reply) {
        Tick();
        continue;
      }
      const int step = std::max(1, int((reply->size() + pieces - 1) / pieces));
      for (int at = 0; at < reply->size(); at += step) Answer(reply->mid(at, step));
    }
  }

  ParameterSet set;  // the rig's own
  i18n::Texts texts = i18n::TextsFor(1);
  RecordingPort port;
  ManualTimer timer;
  RecordingView view;
  TransferEngine engine;

 private:
  int taken_ = 0;
};

// The request a frame carries, as the simulated control parses it.
inline std::optional<SimRequest> ParseRequest(const QByteArray& frame) {
  SimRequestParser parser;
  parser.feed(frame, 0);
  SimRequest request;
  QByteArray thrown;
  if (parser.next(&request, &thrown) != SimRequestParser::Frame) return std::nullopt;
  return request;
}

// The simulated control's responder answers each frame as the control on the line would.
inline std::function<std::optional<QByteArray>(const QByteArray&)> AnsweredBy(SimResponder& control) {
  return [&control](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<SimRequest> request = ParseRequest(frame);
    if (!request) return std::nullopt;
    return control.respond(*request);
  };
}
