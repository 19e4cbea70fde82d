// Correlated colour temperature and duv by a polynomial in the slope of the line from the point
// (0.286, 0.245) of the CIE 1960 uv diagram to the colour. Double precision throughout; duv is
// rounded to float32 before the range test, as the probe stores it.
#pragma once

#include <cstdint>

#include "colour/markers.h"

namespace tintra::colour {

struct ColourTemperature {
  std::int32_t T = kInvalidTemperature;
  float duv = kInvalidValue;
};

// The method's domain: u < 0.286 and v > 0.27 (CIE 1960 u, v), both strict.
bool InColourTemperatureDomain(double u, double v);

// T0 = (((129·n + 613)·n + 1975)·n − 1376)·n + 2312, n = (u − 0.286) / (v − 0.245)
double ColourTemperaturePolynomial(double u, double v);

// T = trunc(T0 + 0.5), below 2650 K corrected to T = trunc(1.1·T0 − 265); -1 for a T0 outside
// 2300 to 20000 (the range in which the conversion to an integer is used at all).
std::int32_t CorrectedColourTemperature(double T0);

// duv = sqrt((u − 0.286)² + (v − 0.245)²) − (109.1 − 0.2227·T0 / 1000) / 1000, rounded to float32
float DistanceFromPlanckianLocus(double u, double v, double T0);

// T and duv of the colour (u', v'), taking u = u' and v = v' / 1.5. T = -1 and duv = -1.0 outside
// the domain, for T0 outside 2300 to 20000 and for |duv| ≥ 0.1 (the float32 duv); the range test
// and duv use T0, not the corrected T.
ColourTemperature CorrelatedColourTemperature(float ud, float vd);

}  // namespace tintra::colour
