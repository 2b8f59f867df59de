#include "sim/SimNoise.h"

#include <array>

namespace {
// The standard leaves its distributions' algorithms open; drawing by hand keeps a seed's
// noise the same with every library.
const std::array<uint8_t, 252>& Alphabet() {
  static const std::array<uint8_t, 252> bytes = [] {
    std::array<uint8_t, 252> a{};
    size_t n = 0;
    for (int b = 0; b < 256; ++b)
      if (SimNoise::Allowed(uint8_t(b))) a[n++] = uint8_t(b);
    return a;
  }();
  return bytes;
}
}  // namespace

QByteArray SimNoise::burst() {
  const int size = 1 + int(rng_() % kMaxBurst);
  QByteArray out(size, '\0');
  for (char& c : out) c = char(Alphabet()[rng_() % Alphabet().size()]);
  return out;
}
