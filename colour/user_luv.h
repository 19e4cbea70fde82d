// CIE 1976 L*u*v* of a measured colour against a user reference colour, and the colour difference
// from that reference. Double precision, each stored quantity rounded once to float32; a later step
// that uses a stored quantity uses its float32 value. Defined here so that a caller's derivation
// inlines them.
#pragma once

#include <cmath>

#include "colour/chromaticity.h"
#include "colour/markers.h"
#include "colour/stored_float.h"

namespace tintra::colour {

// The user reference: CIE 1931 chromaticity x, y and luminance, as the probe's memory status
// record holds them (-1.0 each while unset).
struct UserReference {
  float RefX = kInvalidValue;
  float RefY = kInvalidValue;
  float RefLv = kInvalidValue;
};

struct UserLuv {
  float LsUser = kInvalidUserOrFlicker;
  float usUser = kInvalidUserOrFlicker;
  float vsUser = kInvalidUserOrFlicker;
  float dEUser = kInvalidUserOrFlicker;
};

// L* = 116 · (Y / Yn)^(1/3) − 16, for Y / Yn above 0.008856 only (there is no linear branch)
inline float Cie1976Lightness(double ratio) {
  if (!(ratio > 0.008856)) return kInvalidUserOrFlicker;
  return StoredFloatOr(116 * std::pow(ratio, 1.0 / 3.0) - 16, kInvalidUserOrFlicker);
}

// u'n = 4·xn / (12·yn + 3 − 2·xn), v'n = 9·yn / (12·yn + 3 − 2·xn): the reference's CIE 1976 u', v'
// from its CIE 1931 x, y (in double precision, not stored)
inline void ReferenceUcsChromaticity(float RefX, float RefY, double& un, double& vn) {
  const double den = 12.0 * RefY + 3 - 2.0 * RefX;
  un = 4.0 * RefX / den;
  vn = 9.0 * RefY / den;
}

// ΔE*uv = sqrt((L* − 100)² + u*² + v*²): the difference from the reference colour itself, whose
// coordinates are L* = 100, u* = v* = 0
inline float ColourDifferenceFromReference(float LsUser, float usUser, float vsUser) {
  const double dL = LsUser - 100.0;
  const double us = usUser;
  const double vs = vsUser;
  return StoredFloatOr(std::sqrt(dL * dL + us * us + vs * vs), kInvalidUserOrFlicker);
}

// L* from Y / RefLv, u* = 13·L*·(u' − u'n), v* = 13·L*·(v' − v'n) and ΔE*uv. All four are -999.0
// when Y / RefLv is not above 0.008856 or not finite, when RefLv is not above 0 (an unset or
// impossible reference is no reference), or when any of the four would have no float32 value.
inline UserLuv Cie1976LuvAgainstReference(double Y, ChromaticityUV measured, const UserReference& ref) {
  const double ratio = Y / ref.RefLv;
  if (!(ref.RefLv > 0) || !(ratio > 0.008856) || !std::isfinite(ratio)) return {};
  double un = 0;
  double vn = 0;
  ReferenceUcsChromaticity(ref.RefX, ref.RefY, un, vn);
  const float Ls = Cie1976Lightness(ratio);
  const std::optional<float> us = StoredFloat(13 * static_cast<double>(Ls) * (measured.u - un));
  const std::optional<float> vs = StoredFloat(13 * static_cast<double>(Ls) * (measured.v - vn));
  if (Ls == kInvalidUserOrFlicker || !us || !vs) return {};
  const float dE = ColourDifferenceFromReference(Ls, *us, *vs);
  if (dE == kInvalidUserOrFlicker) return {};
  return {Ls, *us, *vs, dE};
}

}  // namespace tintra::colour
