// The colour maths per call: every derived quantity of one probe from X, Y, Z (what the probe's
// XYZ store does) and one 512-sample JEITA flicker evaluation, each beside a plain loop that does
// only the arithmetic of the same formulas (no markers, no range or domain tests, one flat
// function), so that the ratio of the two is what the library adds.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>

#include "colour/colour_quantities.h"
#include "colour/jeita_flicker.h"
#include "colour/jeita_weights.h"

namespace {

using namespace tintra::colour;

// 64 colours around the white and lamp points (all inside the temperature method, above the
// reference's L* threshold), so that both sides do every step.
struct Xyz {
  double X, Y, Z;
};

std::array<Xyz, 64> Colours() {
  std::array<Xyz, 64> colours{};
  std::mt19937 random(5);
  std::uniform_real_distribution<double> jitter(0.9, 1.1);
  const Xyz whites[] = {{95.047, 100, 108.883}, {109.85, 100, 35.585}, {96.422, 100, 82.521}};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Xyz& w = whites[i % 3];
    const double scale = 0.5 + static_cast<double>(i) / 16;
    colours[i] = {w.X * scale * jitter(random), w.Y * scale, w.Z * scale * jitter(random)};
  }
  return colours;
}

const UserReference kReference{0.3127f, 0.329f, 100};

void BM_DeriveColourQuantities(benchmark::State& state) {
  const std::array<Xyz, 64> colours = Colours();
  std::size_t i = 0;
  for (auto _ : state) {
    const Xyz& c = colours[i++ & 63];
    UserReference reference = kReference;
    benchmark::DoNotOptimize(reference);
    ColourQuantities q = DeriveColourQuantities(c.X, c.Y, c.Z, reference, false);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_DeriveColourQuantities);

struct PlainQuantities {
  float sx, sy, Lv, LvfL, ud, vd;
  std::int32_t T;
  float duv, LsUser, usUser, vsUser, dEUser;
};

void BM_PlainColourArithmetic(benchmark::State& state) {
  const std::array<Xyz, 64> colours = Colours();
  std::size_t i = 0;
  for (auto _ : state) {
    const Xyz& c = colours[i++ & 63];
    const double X = c.X;
    const double Y = c.Y;
    const double Z = c.Z;
    UserReference reference = kReference;
    benchmark::DoNotOptimize(reference);
    PlainQuantities q{};
    const double S = X + Y + Z;
    q.sx = static_cast<float>(X / S);
    q.sy = static_cast<float>(Y / S);
    q.Lv = static_cast<float>(Y);
    q.LvfL = static_cast<float>(q.Lv * 0.2919);
    const double D = X + 15 * Y + 3 * Z;
    q.ud = static_cast<float>(4 * X / D);
    q.vd = static_cast<float>(9 * Y / D);
    const double u = q.ud;
    const double v = q.vd / 1.5;
    const double n = (u - 0.286) / (v - 0.245);
    const double T0 = (((129 * n + 613) * n + 1975) * n - 1376) * n + 2312;
    q.T = T0 < 2650 ? static_cast<std::int32_t>(1.1 * T0 - 265) : static_cast<std::int32_t>(T0 + 0.5);
    q.duv = static_cast<float>(std::sqrt((u - 0.286) * (u - 0.286) + (v - 0.245) * (v - 0.245)) -
                               (109.1 - 0.2227 * T0 / 1000) / 1000);
    const double ratio = Y / reference.RefLv;
    q.LsUser = static_cast<float>(116 * std::pow(ratio, 1.0 / 3.0) - 16);
    const double den = 12.0 * reference.RefY + 3 - 2.0 * reference.RefX;
    const double un = 4.0 * reference.RefX / den;
    const double vn = 9.0 * reference.RefY / den;
    q.usUser = static_cast<float>(13 * static_cast<double>(q.LsUser) * (q.ud - un));
    q.vsUser = static_cast<float>(13 * static_cast<double>(q.LsUser) * (q.vd - vn));
    const double dL = q.LsUser - 100.0;
    q.dEUser = static_cast<float>(std::sqrt(dL * dL + static_cast<double>(q.usUser) * q.usUser +
                                            static_cast<double>(q.vsUser) * q.vsUser));
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_PlainColourArithmetic);

// A 20 Hz flicker on a steady level with some noise, as a probe would send it.
std::array<std::int32_t, kFlickerSamples> Waveform() {
  std::array<std::int32_t, kFlickerSamples> s{};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-30, 30);
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<std::int32_t>(std::lround(1000 + 100 * std::sin(2 * std::numbers::pi * 20 * n / 512))) + noise(random);
  }
  return s;
}

void BM_JeitaFlicker(benchmark::State& state) {
  const std::array<std::int32_t, kFlickerSamples> samples = Waveform();
  std::array<float, kSpectrumEntries> spectrum{};
  float level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(samples);
    const bool ok = JeitaFlicker(samples, level, spectrum);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(level);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JeitaFlicker);

// The same evaluation as one flat loop nest: window, nine butterfly stages, bit-reversal, 71
// amplitudes and 60 levels, with the window, twiddle and bit-reversal tables built beforehand
// exactly as the library builds its own once.
void BM_PlainJeitaArithmetic(benchmark::State& state) {
  const std::array<std::int32_t, kFlickerSamples> samples = Waveform();
  constexpr std::size_t N = 512;
  std::array<double, N> window{};
  for (std::size_t n = 0; n < N; ++n) window[n] = 1 - std::cos(6.28318 * static_cast<double>(n) / 511);
  std::array<double, N / 2> c{};
  std::array<double, N / 2> s{};
  for (std::size_t k = 0; k < N / 2; ++k) {
    c[k] = std::cos(static_cast<double>(k) * (6.28318 / 512));
    s[k] = std::sin(static_cast<double>(k) * (6.28318 / 512));
  }
  std::array<std::uint16_t, N> reversed{};
  for (unsigned i = 0; i < N; ++i) {
    unsigned r = 0;
    for (unsigned bit = 0, v = i; bit < 9; ++bit, v >>= 1) r = (r << 1) | (v & 1);
    reversed[i] = static_cast<std::uint16_t>(r);
  }
  std::array<float, 256> spectrum{};
  float level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(samples);
    std::array<double, N> re;
    std::array<double, N> im{};
    for (std::size_t n = 0; n < N; ++n) re[n] = window[n] * (0.5 * samples[n]);
    for (std::size_t L = N / 2; L != 0; L /= 2) {
      for (std::size_t b = 0; b < N; b += 2 * L) {
        const unsigned k = reversed[b / L];
        for (std::size_t j = b; j < b + L; ++j) {
          const double tr = c[k] * re[j + L] + s[k] * im[j + L];
          const double ti = c[k] * im[j + L] - s[k] * re[j + L];
          re[j + L] = re[j] - tr;
          im[j + L] = im[j] - ti;
          re[j] += tr;
          im[j] += ti;
        }
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (reversed[i] > i) {
        std::swap(re[i], re[reversed[i]]);
        std::swap(im[i], im[reversed[i]]);
      }
    }
    std::array<double, kJeitaBins> A;
    for (std::size_t k = 0; k < kJeitaBins; ++k) A[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) * kJeitaWeight[k];
    double M = 0;
    for (std::size_t k = 6; k <= 65; ++k) M = A[k] > M ? A[k] : M;
    const double root2 = std::pow(2.0, 0.5);
    level = static_cast<float>(20 * std::log10(root2 * M / A[0]));
    for (std::size_t f = 6; f <= 65; ++f) {
      spectrum[f] = A[f] > 0 ? static_cast<float>(20 * std::log10(root2 * A[f] / A[0])) : -999.0f;
    }
    benchmark::DoNotOptimize(level);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainJeitaArithmetic);

}  // namespace

BENCHMARK_MAIN();
