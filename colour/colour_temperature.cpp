#include "colour/colour_temperature.h"

#include <cmath>

#include "colour/stored_float.h"

namespace tintra::colour {

namespace {

bool InTemperatureRange(double T0) { return T0 >= 2300 && T0 <= 20000; }

}  // namespace

bool InColourTemperatureDomain(double u, double v) { return u < 0.286 && v > 0.27; }

double ColourTemperaturePolynomial(double u, double v) {
  const double n = (u - 0.286) / (v - 0.245);
  return (((129 * n + 613) * n + 1975) * n - 1376) * n + 2312;
}

std::int32_t CorrectedColourTemperature(double T0) {
  // A negated test, so that a NaN never reaches the conversion.
  if (!InTemperatureRange(T0)) return kInvalidTemperature;
  if (T0 < 2650) return static_cast<std::int32_t>(1.1 * T0 - 265);
  return static_cast<std::int32_t>(T0 + 0.5);
}

float DistanceFromPlanckianLocus(double u, double v, double T0) {
  const double du = u - 0.286;
  const double dv = v - 0.245;
  return StoredFloatOr(std::sqrt(du * du + dv * dv) - (109.1 - 0.2227 * T0 / 1000) / 1000, kInvalidValue);
}

ColourTemperature CorrelatedColourTemperature(float ud, float vd) {
  const double u = ud;
  const double v = vd / 1.5;
  if (!InColourTemperatureDomain(u, v)) return {};
  const double T0 = ColourTemperaturePolynomial(u, v);
  if (!InTemperatureRange(T0)) return {};
  // Within the range duv is finite; its test is on the float32 value, as stored.
  const float duv = DistanceFromPlanckianLocus(u, v, T0);
  if (!(std::fabs(duv) < 0.1)) return {};
  return {CorrectedColourTemperature(T0), duv};
}

}  // namespace tintra::colour
