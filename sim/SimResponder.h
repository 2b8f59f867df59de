#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "sim/SimNoise.h"
#include "sim/SimRequests.h"

// How the simulated control behaves; every path of the transfer engine can be provoked.
struct SimBehaviour {
  int dialect = 0;                     // 0, 1 or 2; requests of other dialects get no answer
  bool refuseFirstAttempt = false;     // refuse each frame once, accept its repeat
  std::map<int, int> refuseNumbers;    // number -> error number (dialect 2), refused always
  bool silent = false;                 // answer nothing at all
  std::set<int> silentNumbers;         // answer nothing for these numbers
  std::set<int> ignoreWrites;          // accept writes of these numbers, keep the old value
  int delayMs = 0;                     // pause before each answer
  int pieces = 1;                      // answers cut into this many pieces ...
  int pieceGapMs = 0;                  // ... with this pause between them
  bool pace = false;                   // 9600 Bd 8N1: 1.04 ms per byte, the request's and the answer's
  // Paced, the answer's bytes are handed over this many at a time, each piece once its last
  // byte has crossed the line: a UART's receive FIFO or a USB adapter delivers so.
  int paceChunk = 1;
  int corruptEvery = 0;                // every n-th value reply carries a wrong checksum
  // number -> ms: the first request for the number that gets an answer is answered that
  // much later; once a run (a responder's life), so later requests are answered at once.
  std::map<int, int> lateNumbers;
  bool twice = false;                  // every value reply goes out twice, back to back
  // number -> ms: every answer to a request for the number (value, acceptance, refusal)
  // goes out a second time, that much after the first; other requests are answered meanwhile.
  std::map<int, int> twiceNumbers;
  // Stray bytes (never the first byte of a reply) go out in front of every answer to a
  // request for these numbers.
  std::set<int> strayBefore;
  // Dialects 1 and 2: the acceptance as its four bytes, ETX and a blank, without checksum.
  bool plainAcceptance = false;
  // From the first request for this number on, every request is refused with stopError
  // (dialect 2: 4 programming mode, 5 seam not finished); -1: never.
  int stopFrom = -1;
  int stopError = 4;
  bool noise = false;                  // random bytes between replies and while idle
  uint32_t noiseSeed = 1;              // the same seed, the same noise
};

// An answer held back: it is due afterMs after its request came.
struct SimLateReply {
  QByteArray bytes;
  int afterMs = 0;
  bool afterAnswer = false;  // afterMs counts from the first answer, not from the request
};

// The control's memory and its decisions: which reply, if any, a request gets.
// Not thread-safe; SimControl guards it.
class SimResponder {
 public:
  explicit SimResponder(SimBehaviour behaviour = {}) : behaviour_(behaviour) {}

  const SimBehaviour& behaviour() const { return behaviour_; }
  void setBehaviour(const SimBehaviour& b);

  // Memory, keyed by the three number bytes of the request ("100").
  void setValue(const QByteArray& number, uint16_t value) { memory_[number] = value; }
  std::optional<uint16_t> value(const QByteArray& number) const;
  void clear() { memory_.clear(); }
  int size() const { return int(memory_.size()); }

  // The reply, or nothing: silence, or an answer held back for takeLateReplies(); *note
  // says why, for the trace. A held-back answer is decided now: a read's value as it is now,
  // a write stored (or refused) now.
  std::optional<QByteArray> respond(const SimRequest& request, QString* note = nullptr);
  // The answers respond() held back, oldest first; taking them empties the list.
  std::vector<SimLateReply> takeLateReplies();
  // The next burst of noise, or nothing without noise.
  QByteArray noiseBurst();

  // Whole reply frames of each dialect. Dialects 1 and 2 frame the acceptance and the
  // refusal as the value reply: after '$' the number that was written, after '%' the error
  // number in four digits, each behind "FF" and closed by ETX and the checksum.
  static QByteArray ValueReply(int dialect, const QByteArray& number, uint16_t value);
  static QByteArray Acceptance(int dialect, const QByteArray& number);
  static QByteArray Refusal(int dialect, int errorNumber);
  // The acceptance some controls send: 01 FF 02 24 03 20, closed without a checksum.
  static QByteArray PlainAcceptance();
  // Bytes that begin no reply form.
  static QByteArray StrayBytes();

 private:
  std::optional<QByteArray> answer(const SimRequest& request, QString* note);

  SimBehaviour behaviour_;
  std::map<QByteArray, uint16_t> memory_;
  std::set<int> lateSpent_;  // numbers whose late answer was given
  std::vector<SimLateReply> late_;
  SimNoise noise_{behaviour_.noiseSeed};
  QByteArray lastRefused_;
  bool stopped_ = false;  // stopFrom reached
  int valueReplies_ = 0;
};

// "100" -> 100; -1 when the three bytes are not all digits.
int NumberOf(const QByteArray& number);
