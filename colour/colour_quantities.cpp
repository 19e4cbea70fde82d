/*
 * Fills one record in order of dependency: all-zero or unstorable input returns early, and
 * temperature and the user quantities are derived only once u', v' exist.
 */
#include "colour/colour_quantities.h"

#include "colour/chromaticity.h"
#include "colour/colour_temperature.h"
#include "colour/stored_float.h"

namespace tintra::colour {

ColourQuantities DeriveColourQuantities(double X, double Y, double Z, const UserReference& reference,
                                        bool lvIsInFootLamberts) {
  if (X == 0 && Y == 0 && Z == 0) return kColourZeroState;
  const std::optional<float> Lv = StoredFloat(Y);
  if (!Lv || !StoredFloat(X) || !StoredFloat(Z)) return kColourNotMeasured;

  ColourQuantities q;
  q.X = X;
  q.Y = Y;
  q.Z = Z;
  // X = 1, Y = -1, Z = 0 sums to 0, so sx and sy keep their markers, while u', v' still follow
  // from their own divisor, -14.
  if (const std::optional<ChromaticityXY> xy = Cie1931Chromaticity(X, Y, Z)) {
    q.sx = xy->x;
    q.sy = xy->y;
  }
  q.Lv = *Lv;
  q.LvfL = LuminanceInFootLamberts(q.Lv, lvIsInFootLamberts);
  if (const std::optional<ChromaticityUV> uv = Cie1976Chromaticity(X, Y, Z)) {
    q.ud = uv->u;
    q.vd = uv->v;
    const ColourTemperature cct = CorrelatedColourTemperature(q.ud, q.vd);
    q.T = cct.T;
    q.duv = cct.duv;
    q.user = Cie1976LuvAgainstReference(Y, *uv, reference);
  }
  return q;
}

}  // namespace tintra::colour
