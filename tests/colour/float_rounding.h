// How far a double-precision value can move when it is rounded once to float32.
#pragma once

#include <cmath>
#include <limits>

namespace colour_test {

// Half the gap between the float32 values around |v|: the largest error of one rounding to
// nearest (the gap above is taken, which is the larger one at a power of two).
inline double HalfFloatGap(double v) {
  const float f = static_cast<float>(std::fabs(v));
  return 0.5 * (static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity())) - f);
}

}  // namespace colour_test
