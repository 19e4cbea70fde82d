/*
 * Turns tristimulus values into float32 chromaticity pairs and converts luminance to
 * foot-lamberts, keeping no state between calls.
 */
#include "colour/chromaticity.h"

#include "colour/stored_float.h"

namespace tintra::colour {

std::optional<ChromaticityXY> Cie1931Chromaticity(double X, double Y, double Z) {
  const double S = X + Y + Z;
  // A zero S makes the quotients infinite or NaN, which StoredFloat turns into no value, so the
  // division needs no test of its own.
  const std::optional<float> x = StoredFloat(X / S);
  const std::optional<float> y = StoredFloat(Y / S);
  if (!x || !y) return std::nullopt;
  return ChromaticityXY{*x, *y};
}

std::optional<ChromaticityUV> Cie1976Chromaticity(double X, double Y, double Z) {
  const double D = X + 15 * Y + 3 * Z;
  const std::optional<float> u = StoredFloat(4 * X / D);
  const std::optional<float> v = StoredFloat(9 * Y / D);
  if (!u || !v) return std::nullopt;
  return ChromaticityUV{*u, *v};
}

float LuminanceInFootLamberts(float Lv, bool lvIsInFootLamberts) {
  // |Lv · 0.2919| < |Lv|, so a float32 Lv always gives a float32 LvfL.
  return lvIsInFootLamberts ? Lv : static_cast<float>(Lv * 0.2919);
}

}  // namespace tintra::colour
