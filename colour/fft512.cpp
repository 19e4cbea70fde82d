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

}  // namespace

void ForwardFft512(std::span<double, kFftSize> re, std::span<double, kFftSize> im) {
  const Twiddles& w = TwiddleTable();
  for (std::size_t L = kFftSize / 2; L != 0; L /= 2) {
    for (std::size_t b = 0; b < kFftSize; b += 2 * L) {
      // Every j of the block has floor(j / L) = b / L.
      const unsigned k = kBitReversed[b / L];
      const double c = w.cos[k];
      const double s = w.sin[k];
      for (std::size_t j = b; j < b + L; ++j) {
        // t = W·x[j + L] with W = c − i·s
        const double tr = c * re[j + L] + s * im[j + L];
        const double ti = c * im[j + L] - s * re[j + L];
        re[j + L] = re[j] - tr;
        im[j + L] = im[j] - ti;
        re[j] += tr;
        im[j] += ti;
      }
    }
  }
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const std::size_t r = kBitReversed[i];
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
}

}  // namespace tintra::colour
