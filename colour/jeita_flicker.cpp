/*
 * Turns 512 integer samples into flicker levels in dB. JeitaFlicker chains the steps: the samples
 * are windowed into the real part of a transform buffer, transformed in place, reduced to weighted
 * amplitudes, and then each level is taken relative to bin 0. The window table is the only state
 * kept between calls.
 */
#include "colour/jeita_flicker.h"

#include <cmath>

#include "colour/markers.h"
#include "colour/stored_float.h"

namespace tintra::colour {

namespace {

// 1 − cos(6.28318·n / 511) of each n, computed once with the arithmetic the window states.
const std::array<double, kFlickerSamples>& WindowTable() {
  // Built on the first call under the language's thread-safe static initialisation and only read
  // afterwards, so the returned reference stays valid.
  static const std::array<double, kFlickerSamples> table = [] {
    std::array<double, kFlickerSamples> t{};
    for (std::size_t n = 0; n < kFlickerSamples; ++n) {
      // Dividing by 511 brings both ends down: n = 0 gives exactly 0 and n = 511 about 1.4e-11.
      t[n] = 1 - std::cos(kFlickerTwoPi * static_cast<double>(n) / 511);
    }
    return t;
  }();
  return table;
}

}  // namespace

void JeitaWindow(std::span<const std::int32_t, kFlickerSamples> samples, std::span<double, kFftSize> x) {
  const std::array<double, kFlickerSamples>& window = WindowTable();
  for (std::size_t n = 0; n < kFlickerSamples; ++n) x[n] = window[n] * (0.5 * samples[n]);
}

JeitaAmplitudes WeightedJeitaAmplitudes(std::span<const std::int32_t, kFlickerSamples> samples) {
  Complex512 x;
  JeitaWindow(samples, x.re);
  // Complex512 has no initialisers, so the imaginary half holds garbage until it is cleared.
  x.im.fill(0);
  ForwardFft512(x);
  JeitaAmplitudes A;
  for (std::size_t k = 0; k < kJeitaBins; ++k) A[k] = std::sqrt(x.re[k] * x.re[k] + x.im[k] * x.im[k]) * kJeitaWeight[k];
  return A;
}

float FlickerLevelDb(double A, double A0) {
  // Written as a negation so that NaN is caught too; with A equal to A0 the result is about 3.01
  // dB.
  if (!(A > 0)) return kInvalidUserOrFlicker;
  return StoredFloatOr(20 * std::log10(std::pow(2.0, 0.5) * A / A0), kInvalidUserOrFlicker);
}

bool JeitaFlickerLevels(const JeitaAmplitudes& A, float& level, std::span<float, kSpectrumEntries> spectrum) {
  double M = 0;
  for (std::size_t k = kSpectrumFirstHz; k <= kSpectrumLastHz; ++k) {
    if (A[k] > M) M = A[k];
  }
  // Tested before the first write, which keeps both outputs untouched on failure.
  if (A[0] == 0) return false;
  level = FlickerLevelDb(M, A[0]);
  for (std::size_t f = kSpectrumFirstHz; f <= kSpectrumLastHz; ++f) spectrum[f] = FlickerLevelDb(A[f], A[0]);
  return true;
}

bool JeitaFlicker(std::span<const std::int32_t, kFlickerSamples> samples, float& level,
                  std::span<float, kSpectrumEntries> spectrum) {
  return JeitaFlickerLevels(WeightedJeitaAmplitudes(samples), level, spectrum);
}

}  // namespace tintra::colour
