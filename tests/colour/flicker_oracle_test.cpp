// The flicker transform and levels against a direct double-precision DFT (exact 2π) of the same
// windowed samples, for random waveforms with fixed seeds.
//
// How far 6.28318 may move the result. The transform computes every output as a sum over the
// inputs, each multiplied by ±1 and by the product of the twiddles W_k = e^(−i·k·θ) on its one path
// through the nine stages; the integers k depend only on the structure, not on θ. The stage of
// half-size L uses k of at most 256 − L, so a path's exponents add up to at most
// Σ (256 − L) over L = 256 … 1, that is 9·256 − 511 = 1793. With θ = 2π/512 the transform is the
// DFT; with θ' = 6.28318/512 each term's phase moves by at most 1793·|θ − θ'|, so
//     |X'[k] − X[k]| ≤ 1793 · (2π − 6.28318) / 512 · Σ|x[n]| ≈ 1.86·10⁻⁵ · Σ|x[n]|,
// plus the double rounding of both sums (far below 10⁻¹² · Σ|x[n]|). For a level
// 20·log10(√2·A/A0) an amplitude error e moves the level by at most
//     20/ln 10 · (e / (A − e) + e / (A0 − e)),
// and its float32 rounding adds half a float gap. (The waveforms below reach a quarter of the
// amplitude bound: a steady level's phase drift adds up in the bins next to it.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "colour/fft512.h"
#include "colour/jeita_flicker.h"
#include "colour/jeita_weights.h"
#include "colour/markers.h"
#include "float_rounding.h"

namespace {

using namespace tintra::colour;
using colour_test::HalfFloatGap;

constexpr std::size_t N = 512;
constexpr double kPhaseBound = 1793 * (2 * std::numbers::pi - 6.28318) / 512;
constexpr double kRoundingBound = 1e-12;

using Samples = std::array<std::int32_t, N>;

// x[n] = (1 − cos(6.28318·n / 511)) · (0.5 · s[n])
std::array<double, N> Windowed(const Samples& s) {
  std::array<double, N> x{};
  for (std::size_t n = 0; n < N; ++n) x[n] = (1 - std::cos(6.28318 * n / 511)) * (0.5 * s[n]);
  return x;
}

// X[k] = Σ x[n]·e^(−2πi·n·k/512), the exponent reduced modulo 512 in integers.
std::array<std::complex<double>, N> DirectDft(const std::array<double, N>& x) {
  std::array<std::complex<double>, N> e{};
  for (std::size_t m = 0; m < N; ++m) e[m] = std::polar(1.0, -2 * std::numbers::pi * m / N);
  std::array<std::complex<double>, N> X{};
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t n = 0; n < N; ++n) X[k] += x[n] * e[(n * k) % N];
  }
  return X;
}

// The waveforms: a steady level with noise; with tones at random frequencies in the JEITA band;
// full-scale 32-bit noise; a square wave.
Samples Waveform(int kind, std::mt19937& random) {
  Samples s{};
  std::uniform_int_distribution<std::int32_t> noise(-20000, 20000);
  std::uniform_int_distribution<std::int32_t> full(INT32_MIN, INT32_MAX);
  std::uniform_real_distribution<double> frequency(1, 80);
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  const double f1 = frequency(random);
  const double f2 = frequency(random);
  const double p1 = phase(random);
  for (std::size_t n = 0; n < N; ++n) {
    const double t = 2 * std::numbers::pi * n / N;
    switch (kind) {
      case 0: s[n] = 500000 + noise(random); break;
      case 1: s[n] = static_cast<std::int32_t>(std::lround(300000 + 40000 * std::sin(f1 * t + p1) + 9000 * std::sin(f2 * t)) + noise(random) / 10); break;
      case 2: s[n] = full(random); break;
      default: s[n] = (static_cast<int>(n * f1 / 32) % 2) ? 400000 : 100000; break;
    }
  }
  return s;
}

// One waveform per seed, its windowed samples and the amplitude bound e of the transform.
class FlickerOracle : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    s = Waveform(GetParam() % 4, random);
    x = Windowed(s);
    for (double v : x) l1 += std::fabs(v);
    e = (kPhaseBound + kRoundingBound) * l1;
  }

  Samples s{};
  std::array<double, N> x{};
  double l1 = 0;  // Σ|x[n]|
  double e = 0;
};

TEST_P(FlickerOracle, WindowIsTheDefinedOne) {
  std::array<double, N> windowed{};
  JeitaWindow(s, windowed);
  for (std::size_t n = 0; n < N; ++n) {
    EXPECT_NEAR(windowed[n], x[n], 4 * std::numeric_limits<double>::epsilon() * std::fabs(x[n])) << n;
  }
}

TEST_P(FlickerOracle, TransformWithinTheConstantsBound) {
  Complex512 transformed{x, {}};
  ForwardFft512(transformed);
  const std::array<std::complex<double>, N> X = DirectDft(x);
  double worst = 0;
  for (std::size_t k = 0; k < N; ++k) {
    worst = std::max(worst, std::abs(std::complex<double>(transformed.re[k], transformed.im[k]) - X[k]));
  }
  EXPECT_LE(worst, e);
  // And the transform does use 6.28318: with 2π its error would be rounding alone.
  EXPECT_GT(worst, 1e3 * kRoundingBound * l1);
}

TEST_P(FlickerOracle, LevelsWithinThePropagatedBound) {
  const std::array<std::complex<double>, N> X = DirectDft(x);
  const double A0 = std::abs(X[0]);
  ASSERT_GT(A0, 2 * e);

  float level = 0;
  std::array<float, kSpectrumEntries> spectrum{};
  ASSERT_TRUE(JeitaFlicker(s, level, spectrum));

  auto oracleLevel = [&](double A) { return 20 * std::log10(std::sqrt(2.0) * A / A0); };
  auto levelBound = [&](double A, double ampError, double exact) {
    return 20 / std::numbers::ln10 * (ampError / (A - ampError) + e / (A0 - e)) + HalfFloatGap(exact) + 1e-9;
  };
  double M = 0;
  int checked = 0;
  for (std::size_t f = kSpectrumFirstHz; f <= kSpectrumLastHz; ++f) {
    const double A = kJeitaWeight[f] * std::abs(X[f]);
    M = std::max(M, A);
    if (f == kSpectrumLastHz) {
      EXPECT_EQ(spectrum[f], kInvalidUserOrFlicker);
      continue;
    }
    const double ampError = kJeitaWeight[f] * e;
    if (A <= 2 * ampError) continue;  // too small for the bound to say anything
    ++checked;
    const double exact = oracleLevel(A);
    EXPECT_NEAR(spectrum[f], exact, levelBound(A, ampError, exact)) << f << " Hz";
  }
  EXPECT_GE(checked, 20);  // the comparison is not vacuous: the square wave leaves the fewest, 27
  // M is a largest weighted amplitude, each within w·e of its exact value.
  const double maxWeight = *std::max_element(kJeitaWeight.begin() + kSpectrumFirstHz, kJeitaWeight.end());
  const double exact = oracleLevel(M);
  EXPECT_NEAR(level, exact, levelBound(M, maxWeight * e, exact));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlickerOracle, ::testing::Range(1, 21));

}  // namespace
