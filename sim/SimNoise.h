#pragma once
#include <QByteArray>
#include <cstdint>
#include <random>

// Noise on a control's line: bursts of 1 to kMaxBurst random bytes, the same bursts for the
// same seed. The bytes are never 01 or F0, which begin every reply form, nor 06 or 15, which
// behind an F0 (a reply's checksum may be one) would read as an acknowledgement: however the
// stream is cut, noise neither passes for a reply nor completes one.
class SimNoise {
 public:
  static constexpr int kMaxBurst = 8;

  explicit SimNoise(uint32_t seed = 1) : rng_(seed) {}
  QByteArray burst();
  static bool Allowed(uint8_t b) { return b != 0x01 && b != 0xF0 && b != 0x06 && b != 0x15; }

 private:
  std::mt19937 rng_;  // fully specified by the standard: the same bytes on every platform
};
