/*
 * Derives L*, u*, v* and the colour difference of a measurement from a user reference.
 * Cie1976LuvAgainstReference checks the luminance ratio, then combines the three helpers. Its
 * result is all or nothing: one failing quantity leaves all four at the marker.
 */
#include "colour/user_luv.h"

#include <cmath>

#include "colour/stored_float.h"

namespace tintra::colour {

// A ratio of 1 gives 116 − 16 = 100, the lightness of the reference itself.
float Cie1976Lightness(double ratio) {
  if (!(ratio > 0.008856)) return kInvalidUserOrFlicker;
  return StoredFloatOr(116 * std::pow(ratio, 1.0 / 3.0) - 16, kInvalidUserOrFlicker);
}

void ReferenceUcsChromaticity(float RefX, float RefY, double& un, double& vn) {
  const double den = 12.0 * RefY + 3 - 2.0 * RefX;
  un = 4.0 * RefX / den;
  vn = 9.0 * RefY / den;
}

float ColourDifferenceFromReference(float LsUser, float usUser, float vsUser) {
  const double dL = LsUser - 100.0;
  const double us = usUser;
  const double vs = vsUser;
  return StoredFloatOr(std::sqrt(dL * dL + us * us + vs * vs), kInvalidUserOrFlicker);
}

UserLuv Cie1976LuvAgainstReference(double Y, ChromaticityUV measured, const UserReference& ref) {
  const double ratio = Y / ref.RefLv;
  // RefLv needs its own test: Y = -1 against an unset RefLv of -1 would give a plausible ratio of
  // 1.
  if (!(ref.RefLv > 0) || !(ratio > 0.008856) || !std::isfinite(ratio)) return {};
  double un = 0;
  double vn = 0;
  ReferenceUcsChromaticity(ref.RefX, ref.RefY, un, vn);
  const float Ls = Cie1976Lightness(ratio);
  const std::optional<float> us = StoredFloat(13 * static_cast<double>(Ls) * (measured.u - un));
  const std::optional<float> vs = StoredFloat(13 * static_cast<double>(Ls) * (measured.v - vn));
  // A zero denominator in the reference chromaticity (RefX 1.5, RefY 0) ends here, because
  // infinity and NaN have no stored float.
  if (Ls == kInvalidUserOrFlicker || !us || !vs) return {};
  const float dE = ColourDifferenceFromReference(Ls, *us, *vs);
  if (dE == kInvalidUserOrFlicker) return {};
  return {Ls, *us, *vs, dE};
}

}  // namespace tintra::colour
