// CIE 1976 L*u*v* of a measured colour against a user reference colour, and the colour difference
// from that reference. Double precision, each stored quantity rounded once to float32; a later step
// that uses a stored quantity uses its float32 value.
#pragma once

#include "colour/chromaticity.h"
#include "colour/markers.h"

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
float Cie1976Lightness(double ratio);

// u'n = 4·xn / (12·yn + 3 − 2·xn), v'n = 9·yn / (12·yn + 3 − 2·xn): the reference's CIE 1976 u', v'
// from its CIE 1931 x, y (in double precision, not stored).
void ReferenceUcsChromaticity(float RefX, float RefY, double& un, double& vn);

// ΔE*uv = sqrt((L* − 100)² + u*² + v*²): the difference from the reference colour itself, whose
// coordinates are L* = 100, u* = v* = 0
float ColourDifferenceFromReference(float LsUser, float usUser, float vsUser);

// L* from Y / RefLv, u* = 13·L*·(u' − u'n), v* = 13·L*·(v' − v'n) and ΔE*uv. All four are -999.0
// when Y / RefLv is not above 0.008856 or not finite, when RefLv is not above 0 (an unset or
// impossible reference is no reference), or when any of the four would not be finite in float32.
UserLuv Cie1976LuvAgainstReference(double Y, ChromaticityUV measured, const UserReference& ref);

}  // namespace tintra::colour
