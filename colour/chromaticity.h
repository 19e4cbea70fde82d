// Chromaticity and luminance of a tristimulus colour. Arithmetic in double precision, each result
// rounded once to float32, as the probe stores it. "No value" means that a result is not finite or
// lies beyond float32's range. Defined here so that a caller's derivation inlines them.
#pragma once

#include <optional>

#include "colour/stored_float.h"

namespace tintra::colour {

struct ChromaticityXY {  // CIE 1931 x, y
  float x;
  float y;
};

struct ChromaticityUV {  // CIE 1976 UCS u', v'
  float u;
  float v;
};

// x = X / (X + Y + Z), y = Y / (X + Y + Z); no value when either has none
inline std::optional<ChromaticityXY> Cie1931Chromaticity(double X, double Y, double Z) {
  const double S = X + Y + Z;
  const std::optional<float> x = StoredFloat(X / S);
  const std::optional<float> y = StoredFloat(Y / S);
  if (!x || !y) return std::nullopt;
  return ChromaticityXY{*x, *y};
}

// u' = 4·X / (X + 15·Y + 3·Z), v' = 9·Y / (X + 15·Y + 3·Z); no value when either has none
inline std::optional<ChromaticityUV> Cie1976Chromaticity(double X, double Y, double Z) {
  const double D = X + 15 * Y + 3 * Z;
  const std::optional<float> u = StoredFloat(4 * X / D);
  const std::optional<float> v = StoredFloat(9 * Y / D);
  if (!u || !v) return std::nullopt;
  return ChromaticityUV{*u, *v};
}

// LvfL = Lv · 0.2919 for Lv in cd/m² (1 cd/m² = 0.2919 fL); Lv itself when it is already in fL.
// |Lv · 0.2919| < |Lv|, so a float32 Lv always gives a float32 LvfL.
inline float LuminanceInFootLamberts(float Lv, bool lvIsInFootLamberts) {
  return lvIsInFootLamberts ? Lv : static_cast<float>(Lv * 0.2919);
}

}  // namespace tintra::colour
