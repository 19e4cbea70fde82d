// Chromaticity and luminance of a tristimulus colour. Arithmetic in double precision, each result
// rounded once to float32, as the probe stores it. "No value" means that a result is not finite or
// lies beyond float32's range.
#pragma once

#include <optional>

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
std::optional<ChromaticityXY> Cie1931Chromaticity(double X, double Y, double Z);

// u' = 4·X / (X + 15·Y + 3·Z), v' = 9·Y / (X + 15·Y + 3·Z); no value when either has none
std::optional<ChromaticityUV> Cie1976Chromaticity(double X, double Y, double Z);

// LvfL = Lv · 0.2919 for Lv in cd/m² (1 cd/m² = 0.2919 fL); Lv itself when it is already in fL
float LuminanceInFootLamberts(float Lv, bool lvIsInFootLamberts);

}  // namespace tintra::colour
