// The 512-point forward transform of the flicker evaluation: radix 2, in place, double precision,
// with 6.28318 standing for 2π. Allocates nothing.
#pragma once

#include <array>
#include <cstddef>

namespace tintra::colour {

inline constexpr std::size_t kFftSize = 512;
// 2π as the flicker evaluation is defined with it, in the window as in the twiddles; the small
// difference to 2π is part of the defined result.
inline constexpr double kFlickerTwoPi = 6.28318;

// 512 complex values, real and imaginary parts in two arrays.
struct Complex512 {
  std::array<double, kFftSize> re;
  std::array<double, kFftSize> im;
};

// X[k] = Σ x[n]·e^(−i·6.28318·n·k/512), computed in nine in-place butterfly stages of half-size
// 256 down to 1 with twiddles taken in bit-reversed block order, then reordered so that entry k is
// bin k. `x` holds x on entry and X on return.
void ForwardFft512(Complex512& x);

}  // namespace tintra::colour
