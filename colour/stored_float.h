// Rounding a double-precision result to the float32 it is stored as. A value that is not finite or
// lies beyond float32's range has no such float (the conversion itself would be undefined), so the
// caller stores a marker instead.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace tintra::colour {

inline std::optional<float> StoredFloat(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(value);
}

// The stored float32, or `marker` when there is none.
inline float StoredFloatOr(double value, float marker) {
  const std::optional<float> f = StoredFloat(value);
  return f ? *f : marker;
}

}  // namespace tintra::colour
