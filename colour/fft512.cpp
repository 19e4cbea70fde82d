#include "colour/fft512.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tintra::colour {

namespace {

constexpr unsigned kStages = 9;  // 512 = 2^9

constexpr unsigned BitReversed9(unsigned i) {
  unsigned r = 0;
  for (unsigned bit = 0; bit < kStages; ++bit) {
    r = (r << 1) | (i & 1);
    i >>= 1;
  }
  return r;
}

constexpr std::array<std::uint16_t, kFftSize> kBitReversed = [] {
  std::array<std::uint16_t, kFftSize> table{};
  for (unsigned i = 0; i < kFftSize; ++i) table[i] = static_cast<std::uint16_t>(BitReversed9(i));
  return table;
}();

// W_k = cos(k·θ) − i·sin(k·θ), θ = 6.28318 / 512. The blocks only ever use k = 0 to 255 (the
// bit reversal of an even block index), so 256 of each are computed once, with the same arithmetic
// a butterfly would use.
struct Twiddles {
  std::array<double, kFftSize / 2> cos;
  std::array<double, kFftSize / 2> sin;
};

const Twiddles& TwiddleTable() {
  static const Twiddles table = [] {
    Twiddles t{};
    const double theta = kFlickerTwoPi / 512;
    for (std::size_t k = 0; k < kFftSize / 2; ++k) {
      t.cos[k] = std::cos(static_cast<double>(k) * theta);
      t.sin[k] = std::sin(static_cast<double>(k) * theta);
    }
    return t;
  }();
  return table;
}

// One stage of half-size L: for every block of 2·L elements starting at b, and every j from b to
// b + L − 1, t = W_k·x[j + L], x[j + L] = x[j] − t, x[j] = x[j] + t, with k the bit reversal of
// floor(j / L) = 2·block. L is a compile-time constant, so that each stage's loops have fixed
// bounds and no division.
template <std::size_t L>
void ButterflyStage(Complex512& x, const Twiddles& w) {
  for (std::size_t block = 0; block < kFftSize / (2 * L); ++block) {
    const std::size_t b = 2 * L * block;
    const unsigned k = kBitReversed[2 * block];
    const double c = w.cos[k];
    const double s = w.sin[k];
    for (std::size_t j = b; j < b + L; ++j) {
      // t = W·x[j + L] with W = c − i·s
      const double tr = c * x.re[j + L] + s * x.im[j + L];
      const double ti = c * x.im[j + L] - s * x.re[j + L];
      x.re[j + L] = x.re[j] - tr;
      x.im[j + L] = x.im[j] - ti;
      x.re[j] += tr;
      x.im[j] += ti;
    }
  }
}

}  // namespace

void ForwardFft512(Complex512& x) {
  const Twiddles& w = TwiddleTable();
  // Stages p = 1 to 9, half-size 2^(9 − p) = 256 down to 1.
  [&]<std::size_t... p>(std::index_sequence<p...>) {
    (ButterflyStage<(kFftSize / 2 >> p)>(x, w), ...);
  }(std::make_index_sequence<kStages>{});
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const std::size_t r = kBitReversed[i];
    if (r > i) {
      std::swap(x.re[i], x.re[r]);
      std::swap(x.im[i], x.im[r]);
    }
  }
}

}  // namespace tintra::colour
