// Every colour quantity a probe derives from one measured X, Y, Z: what the probe's XYZ store does,
// as one pure function filling one plain record, so that the store copies fields and allocates
// nothing. Field names are the probe's own.
#pragma once

#include <cstdint>

#include "colour/markers.h"
#include "colour/user_luv.h"

namespace tintra::colour {

struct ColourQuantities {
  double X = kInvalidValue;  // tristimulus values as stored
  double Y = kInvalidValue;
  double Z = kInvalidValue;
  float sx = kInvalidValue;  // CIE 1931 x, y
  float sy = kInvalidValue;
  float Lv = kInvalidValue;    // luminance in the instrument's unit
  float LvfL = kInvalidValue;  // luminance in fL
  float ud = kInvalidValue;    // CIE 1976 u', v'
  float vd = kInvalidValue;
  std::int32_t T = kInvalidTemperature;  // correlated colour temperature, K
  float duv = kInvalidValue;
  UserLuv user;  // LsUser, usUser, vsUser, dEUser against the user reference
};

// A colour not measured, or whose measurement failed: every field its marker.
inline constexpr ColourQuantities kColourNotMeasured{};

// X = Y = Z = 0: a dark reading, not a division by zero. x, y, u', v', Lv and LvfL are 0, T and duv
// lie outside the temperature method, the user quantities are not valid.
inline constexpr ColourQuantities kColourZeroState{0, 0, 0, 0, 0, 0, 0, 0, 0, kInvalidTemperature, kInvalidValue, {}};

// The quantities of the colour X, Y, Z against `reference`: x, y (Cie1931Chromaticity), Lv = Y,
// LvfL, u', v' (Cie1976Chromaticity), T and duv from u', v' (CorrelatedColourTemperature), L*, u*,
// v* and ΔE*uv from Y, u', v' (Cie1976LuvAgainstReference). Never fails:
// - X, Y and Z all exactly 0 give kColourZeroState;
// - a stored value that has no float32 reading (NaN, infinite, beyond float32's range) makes the
//   colour kColourNotMeasured, since the probe hands every value out as a float32;
// - otherwise every quantity that cannot be derived (a zero X + Y + Z or X + 15·Y + 3·Z, a result
//   beyond float32) takes its marker, and the quantities derived from it do too.
ColourQuantities DeriveColourQuantities(double X, double Y, double Z, const UserReference& reference,
                                        bool lvIsInFootLamberts);

}  // namespace tintra::colour
