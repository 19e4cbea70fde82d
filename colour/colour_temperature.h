// Correlated colour temperature and duv by a polynomial in the slope of the line from the point
// (0.286, 0.245) of the CIE 1960 uv diagram to the colour. Double precision throughout; duv is
// rounded to float32 before the range test, as the probe stores it. Defined here so that a
// caller's derivation inlines them.
#pragma once

#include <cmath>
#include <cstdint>

#include "colour/markers.h"
#include "colour/stored_float.h"

namespace tintra::colour {

struct ColourTemperature {
  std::int32_t T = kInvalidTemperature;
  float duv = kInvalidValue;
};

// The method's domain: u < 0.286 and v > 0.27 (CIE 1960 u, v), both strict.
inline bool InColourTemperatureDomain(double u, double v) { return u < 0.286 && v > 0.27; }

// The method's range: 2300 ≤ T0 ≤ 20000 (false for a NaN).
inline bool InColourTemperatureRange(double T0) { return T0 >= 2300 && T0 <= 20000; }

// T0 = (((129·n + 613)·n + 1975)·n − 1376)·n + 2312, n = (u − 0.286) / (v − 0.245)
inline double ColourTemperaturePolynomial(double u, double v) {
  const double n = (u - 0.286) / (v - 0.245);
  return (((129 * n + 613) * n + 1975) * n - 1376) * n + 2312;
}

// T = trunc(T0 + 0.5), below 2650 K corrected to T = trunc(1.1·T0 − 265); -1 for a T0 outside the
// range (where no conversion to an integer is made at all).
inline std::int32_t CorrectedColourTemperature(double T0) {
  if (!InColourTemperatureRange(T0)) return kInvalidTemperature;
  if (T0 < 2650) return static_cast<std::int32_t>(1.1 * T0 - 265);
  return static_cast<std::int32_t>(T0 + 0.5);
}

// duv = sqrt((u − 0.286)² + (v − 0.245)²) − (109.1 − 0.2227·T0 / 1000) / 1000, rounded to float32
inline float DistanceFromPlanckianLocus(double u, double v, double T0) {
  const double du = u - 0.286;
  const double dv = v - 0.245;
  return StoredFloatOr(std::sqrt(du * du + dv * dv) - (109.1 - 0.2227 * T0 / 1000) / 1000, kInvalidValue);
}

// T and duv of the colour (u', v'), taking u = u' and v = v' / 1.5. T = -1 and duv = -1.0 outside
// the domain, for T0 outside the range and for |duv| ≥ 0.1 (the float32 duv); the range test and
// duv use T0, not the corrected T.
inline ColourTemperature CorrelatedColourTemperature(float ud, float vd) {
  const double u = ud;
  const double v = vd / 1.5;
  if (!InColourTemperatureDomain(u, v)) return {};
  const double T0 = ColourTemperaturePolynomial(u, v);
  if (!InColourTemperatureRange(T0)) return {};
  // Within the range duv is finite; its test is on the float32 value, as stored.
  const float duv = DistanceFromPlanckianLocus(u, v, T0);
  if (!(std::fabs(duv) < 0.1)) return {};
  return {CorrectedColourTemperature(T0), duv};
}

}  // namespace tintra::colour
