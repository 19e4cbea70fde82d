// The marker values a quantity takes when it was not measured or cannot be derived. Every
// derivation of this folder falls back to one of them instead of a NaN or an infinity.
#pragma once

#include <cstdint>

namespace tintra::colour {

// X, Y, Z, x, y, Lv, LvfL, u', v' and duv.
inline constexpr float kInvalidValue = -1.0f;
// The correlated colour temperature T.
inline constexpr std::int32_t kInvalidTemperature = -1;
// The user L*u*v* quantities, the JEITA flicker level and every entry of its spectrum.
inline constexpr float kInvalidUserOrFlicker = -999.0f;

}  // namespace tintra::colour
