// JEITA flicker of one probe's 512-sample waveform: window, transform, weighting, then the flicker
// level and the spectrum of levels from 6 to 65 Hz, all in dB against the zero-frequency component.
// Double precision; the level and each spectrum entry are rounded once to float32. Allocates
// nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "colour/fft512.h"
#include "colour/jeita_weights.h"

namespace tintra::colour {

inline constexpr std::size_t kFlickerSamples = kFftSize;
inline constexpr std::size_t kSpectrumEntries = 256;  // a spectrum is indexed by frequency in Hz
inline constexpr std::size_t kSpectrumFirstHz = 6;
inline constexpr std::size_t kSpectrumLastHz = 65;

// Weighted amplitudes of bins 0 to 70: A[k] = w[k]·|X[k]|, A[0] unweighted.
using JeitaAmplitudes = std::array<double, kJeitaBins>;

// x[n] = (1 − cos(6.28318·n / 511)) · (0.5 · s[n]), n = 0 to 511
void JeitaWindow(std::span<const std::int32_t, kFlickerSamples> samples, std::span<double, kFftSize> x);

// A[k] = w[k] · sqrt(Re(X[k])² + Im(X[k])²), X = ForwardFft512 of the windowed samples, k = 0 to 70
JeitaAmplitudes WeightedJeitaAmplitudes(std::span<const std::int32_t, kFlickerSamples> samples);

// L = 20 · log10(√2 · A / A0), √2 computed as 2^0.5; -999.0 when A is not above 0 (there is no
// level of nothing) or L has no float32 value (as for an A0 that is not above 0, or a ratio that
// underflows to 0).
float FlickerLevelDb(double A, double A0);

// Level = FlickerLevelDb(M, A[0]) with M the largest A[k] of k = 6 to 65 (-999.0 when they are all
// 0: a waveform without flicker), and spectrum[f] = FlickerLevelDb(A[f], A[0]) for f = 6 to 65;
// other spectrum entries are left alone. Returns false and writes nothing when A[0] is exactly 0:
// without a zero-frequency component there is nothing to measure against.
[[nodiscard]] bool JeitaFlickerLevels(const JeitaAmplitudes& A, float& level,
                                      std::span<float, kSpectrumEntries> spectrum);

// JeitaFlickerLevels of WeightedJeitaAmplitudes(samples).
[[nodiscard]] bool JeitaFlicker(std::span<const std::int32_t, kFlickerSamples> samples, float& level,
                                std::span<float, kSpectrumEntries> spectrum);

}  // namespace tintra::colour
