// The 512-point forward transform of the flicker evaluation: radix 2, in place, double precision,
// with 6.28318 standing for 2π. Allocates nothing.
#pragma once

#include <cstddef>
#include <span>

namespace tintra::colour {

inline constexpr std::size_t kFftSize = 512;
inline constexpr double kFlickerTwoPi = 6.28318;  // the instrument family's value of 2π, kept as is

// X[k] = Σ x[n]·e^(−i·6.28318·n·k/512), computed in nine in-place butterfly stages of half-size
// 256 down to 1 with twiddles taken in bit-reversed block order, then reordered so that entry k is
// bin k. `re` and `im` hold x on entry and X on return.
void ForwardFft512(std::span<double, kFftSize> re, std::span<double, kFftSize> im);

}  // namespace tintra::colour
