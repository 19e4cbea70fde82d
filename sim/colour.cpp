#include "colour.h"

#include <cmath>

namespace krosim {

Chromaticity chromaticity(double X, double Y, double Z) {
  Chromaticity c;
  const double sum = X + Y + Z;
  if (sum > 0) {
    c.x = X / sum;
    c.y = Y / sum;
  }
  // u' = 4X / (X + 15Y + 3Z), v' = 9Y / (X + 15Y + 3Z)
  const double d = X + 15 * Y + 3 * Z;
  if (d > 0) {
    c.ud = 4 * X / d;
    c.vd = 9 * Y / d;
  }
  return c;
}

namespace {

// Planckian locus in CIE 1960 uv, rational approximation valid from 1000 K to 15000 K.
void planck_uv(double T, double& u, double& v) {
  u = (0.860117757 + 1.54118254e-4 * T + 1.28641212e-7 * T * T) /
      (1 + 8.42420235e-4 * T + 7.08145163e-7 * T * T);
  v = (0.317398726 + 4.22806245e-5 * T + 4.20481691e-8 * T * T) /
      (1 - 2.89741816e-5 * T + 1.61456053e-7 * T * T);
}

double distance_sq(double T, double u, double v) {
  double pu = 0, pv = 0;
  planck_uv(T, pu, pv);
  return (u - pu) * (u - pu) + (v - pv) * (v - pv);
}

}  // namespace

ColourTemperature colour_temperature(double x, double y) {
  ColourTemperature r;
  // CIE 1960: u = 4x / (-2x + 12y + 3), v = 6y / (-2x + 12y + 3)
  const double d = -2 * x + 12 * y + 3;
  if (d <= 0) return r;
  const double u = 4 * x / d;
  const double v = 6 * y / d;
  // Coarse scan, then golden-section refinement around the best step.
  double best = 1000;
  double best_distance = distance_sq(best, u, v);
  for (double T = 1000; T <= 15000; T += 50) {
    const double distance = distance_sq(T, u, v);
    if (distance < best_distance) {
      best = T;
      best_distance = distance;
    }
  }
  double lo = best - 50 < 1000 ? 1000 : best - 50;
  double hi = best + 50 > 15000 ? 15000 : best + 50;
  const double g = 0.6180339887498949;
  for (int i = 0; i < 60; ++i) {
    const double a = hi - g * (hi - lo);
    const double b = lo + g * (hi - lo);
    if (distance_sq(a, u, v) < distance_sq(b, u, v)) hi = b; else lo = a;
  }
  r.T = (lo + hi) / 2;
  double pu = 0, pv = 0;
  planck_uv(r.T, pu, pv);
  r.duv = std::sqrt(distance_sq(r.T, u, v));
  if (v < pv) r.duv = -r.duv;  // below the locus
  return r;
}

}  // namespace krosim
