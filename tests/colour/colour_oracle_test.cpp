// The colour derivations against values computed independently: published chromaticities of the
// CIE illuminants, the standard CIE 1931 / CIE 1976 formulas written here in double precision, and
// the Planckian locus. Sweeps keep their worst error, which must stay within a bound derived from
// the float32 roundings of the stored quantities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "colour/chromaticity.h"
#include "colour/colour_quantities.h"
#include "float_rounding.h"

namespace {

using namespace tintra::colour;
using colour_test::HalfFloatGap;

// CIE 1976 u', v' from CIE 1931 x, y: u' = 4x / (−2x + 12y + 3), v' = 9y / (−2x + 12y + 3).
void UcsFromXy(double x, double y, double& u, double& v) {
  const double d = -2 * x + 12 * y + 3;
  u = 4 * x / d;
  v = 9 * y / d;
}

struct Illuminant {
  const char* name;
  double X, Y, Z;  // white point tristimulus values, CIE 1931 2° observer, Y = 100
  double x, y;     // its published chromaticity
  int nominalCct;  // its published correlated colour temperature, K
};

// The tristimulus values are the tabulated (10 nm) white points; the chromaticities the 5 nm
// ones, which differ from them by up to 2·10⁻⁵.
constexpr Illuminant kIlluminants[] = {
    {"D65", 95.047, 100, 108.883, 0.31271, 0.32902, 6504},
    {"A", 109.850, 100, 35.585, 0.44757, 0.40745, 2856},
    {"D50", 96.422, 100, 82.521, 0.34567, 0.35850, 5003},
};

TEST(ColourOracle, IlluminantChromaticitiesAndTemperatures) {
  for (const Illuminant& i : kIlluminants) {
    SCOPED_TRACE(i.name);
    const ColourQuantities q = DeriveColourQuantities(i.X, i.Y, i.Z, {}, false);
    EXPECT_NEAR(q.sx, i.x, 3e-5);
    EXPECT_NEAR(q.sy, i.y, 3e-5);
    double u = 0;
    double v = 0;
    UcsFromXy(i.x, i.y, u, v);
    EXPECT_NEAR(q.ud, u, 3e-5);
    EXPECT_NEAR(q.vd, v, 3e-5);
    // The polynomial method agrees with the published temperatures to 0.2 %.
    EXPECT_NEAR(q.T, i.nominalCct, 0.002 * i.nominalCct);
    EXPECT_LT(std::fabs(q.duv), 0.005);
  }
}

// Random colours (fixed seed), log-uniform over seven decades; x, y and u', v' against the
// textbook formulas, u', v' by way of x, y. One float32 rounding allows half a float gap; LvfL is
// rounded twice (Lv, then Lv · 0.2919).
TEST(ColourOracle, ChromaticityAndLuminanceSweepWithinRounding) {
  std::mt19937_64 random(20261230);
  std::uniform_real_distribution<double> decade(-3, 4);
  double worst = 0;  // error over bound
  for (int i = 0; i < 20000; ++i) {
    const double X = std::pow(10.0, decade(random));
    const double Y = std::pow(10.0, decade(random));
    const double Z = std::pow(10.0, decade(random));
    const double S = X + Y + Z;
    const double x = X / S;
    const double y = Y / S;
    double u = 0;
    double v = 0;
    UcsFromXy(x, y, u, v);
    const double fL = Y * 0.2919;
    const ColourQuantities q = DeriveColourQuantities(X, Y, Z, {}, false);
    auto once = [](double exact) { return HalfFloatGap(exact) + 1e-13 * std::fabs(exact); };
    const struct {
      float actual;
      double exact;
      double bound;
    } checks[] = {{q.sx, x, once(x)},
                  {q.sy, y, once(y)},
                  {q.ud, u, once(u)},
                  {q.vd, v, once(v)},
                  {q.Lv, Y, once(Y)},
                  {q.LvfL, fL, 0.2919 * HalfFloatGap(Y) + once(fL)}};
    for (const auto& c : checks) worst = std::max(worst, std::fabs(c.actual - c.exact) / c.bound);
  }
  EXPECT_LE(worst, 1.0);
}

// L*u*v* against a random reference, from the standard definitions: the reference white
// Xn = xn/yn·Yn, Zn = (1 − xn − yn)/yn·Yn, u'n = 4Xn / (Xn + 15Yn + 3Zn), v'n = 9Yn / (...),
// L* = 116·∛(Y/Yn) − 16, u* = 13·L*·(u' − u'n), v* = 13·L*·(v' − v'n), ΔE*uv from (100, 0, 0).
// The probe rounds L*, u' and v' to float32 before using them; the bound follows those roundings
// through each formula (|ΔL|·|u' − u'n|·13 + |L*|·|Δu'|·13, and ΔE is 1-Lipschitz in (L*, u*, v*)).
TEST(ColourOracle, LuvSweepWithinPropagatedRounding) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> chroma(0.15, 0.55);
  std::uniform_real_distribution<double> refDecade(0, 3);
  std::uniform_real_distribution<double> ratioDecade(std::log10(0.009), 1);
  double worst = 0;  // error over bound, worst of the four quantities
  for (int i = 0; i < 20000; ++i) {
    const UserReference ref{static_cast<float>(chroma(random)), static_cast<float>(chroma(random)),
                            static_cast<float>(std::pow(10.0, refDecade(random)))};
    const double Y = ref.RefLv * std::pow(10.0, ratioDecade(random));
    const double x = chroma(random);
    const double y = chroma(random);
    const double X = x / y * Y;
    const double Z = (1 - x - y) / y * Y;

    const double Yn = ref.RefLv;
    const double Xn = static_cast<double>(ref.RefX) / ref.RefY * Yn;
    const double Zn = (1 - static_cast<double>(ref.RefX) - ref.RefY) / ref.RefY * Yn;
    const double un = 4 * Xn / (Xn + 15 * Yn + 3 * Zn);
    const double vn = 9 * Yn / (Xn + 15 * Yn + 3 * Zn);
    const double u = 4 * X / (X + 15 * Y + 3 * Z);
    const double v = 9 * Y / (X + 15 * Y + 3 * Z);
    const double L = 116 * std::cbrt(Y / Yn) - 16;
    const double us = 13 * L * (u - un);
    const double vs = 13 * L * (v - vn);
    const double dE = std::sqrt((L - 100) * (L - 100) + us * us + vs * vs);

    const ColourQuantities q = DeriveColourQuantities(X, Y, Z, ref, false);
    ASSERT_NE(q.user.LsUser, kInvalidUserOrFlicker) << "Y/Yn = " << Y / Yn;
    const double slack = 1e-12;
    const double dL = HalfFloatGap(L) + slack * std::fabs(L);
    const double du = 13 * (dL * std::fabs(u - un) + (std::fabs(L) + dL) * HalfFloatGap(u)) + HalfFloatGap(us) + slack;
    const double dv = 13 * (dL * std::fabs(v - vn) + (std::fabs(L) + dL) * HalfFloatGap(v)) + HalfFloatGap(vs) + slack;
    const double dd = std::sqrt(dL * dL + du * du + dv * dv) + HalfFloatGap(dE) + slack;
    worst = std::max({worst, std::fabs(q.user.LsUser - L) / dL, std::fabs(q.user.usUser - us) / du,
                      std::fabs(q.user.vsUser - vs) / dv, std::fabs(q.user.dEUser - dE) / dd});
  }
  EXPECT_LE(worst, 1.0);
}

// Y / Yn at or below 0.008856 has no L* here (no linear branch); just above it has.
TEST(ColourOracle, LightnessThresholdIsStrict) {
  const UserReference ref{0.3127f, 0.329f, 1};
  EXPECT_EQ(DeriveColourQuantities(0.009, 0.008856, 0.01, ref, false).user.LsUser, kInvalidUserOrFlicker);
  const double above = std::nextafter(0.008856, 1.0);
  const ColourQuantities q = DeriveColourQuantities(0.009, above, 0.01, ref, false);
  EXPECT_NEAR(q.user.LsUser, 116 * std::cbrt(above) - 16, 1e-5);
  EXPECT_NEAR(q.user.LsUser, 8.0, 0.001);
}

// CIE 1960 (u, v) of a Planckian radiator at T kelvin: Krystek's rational approximation, within
// 10⁻⁵ of the locus from 1000 K to 15000 K.
void PlanckianLocus(double T, double& u, double& v) {
  u = (0.860117757 + 1.54118254e-4 * T + 1.28641212e-7 * T * T) / (1 + 8.42420235e-4 * T + 7.08145163e-7 * T * T);
  v = (0.317398726 + 4.22806245e-5 * T + 4.20481691e-8 * T * T) / (1 - 2.89741816e-5 * T + 1.61456053e-7 * T * T);
}

// Colours on the locus and 0.02 above and below it (along its normal): the polynomial method
// recovers T within 0.5 % up to 10000 K and 1.2 % up to 15000 K, and duv within 0.003.
TEST(ColourOracle, TemperatureAndDuvAlongThePlanckianLocus) {
  double worstLow = 0;   // relative T error, 2320 to 10000 K
  double worstHigh = 0;  // 10000 to 15000 K
  double worstDuv = 0;
  for (double T = 2320; T <= 15000; T += 5) {
    double u = 0;
    double v = 0;
    PlanckianLocus(T, u, v);
    double u2 = 0;
    double v2 = 0;
    PlanckianLocus(T + 0.01, u2, v2);
    const double length = std::hypot(u2 - u, v2 - v);
    // The locus runs toward lower u and v as T rises; this normal points away from it on the side
    // of positive duv (greenish).
    const double nu = (v2 - v) / length;
    const double nv = -(u2 - u) / length;
    for (double offset : {-0.02, 0.0, 0.02}) {
      const double up = u + offset * nu;
      const double vp = 1.5 * (v + offset * nv);
      const double Y = 100;
      const ColourQuantities q =
          DeriveColourQuantities(Y * 9 * up / (4 * vp), Y, Y * (12 - 3 * up - 20 * vp) / (4 * vp), {}, false);
      ASSERT_NE(q.T, kInvalidTemperature) << T << " K, offset " << offset;
      worstDuv = std::max(worstDuv, std::fabs(q.duv - offset));
      if (offset != 0) continue;
      double& worstT = T <= 10000 ? worstLow : worstHigh;
      worstT = std::max(worstT, std::fabs(q.T - T) / T);
    }
  }
  EXPECT_LE(worstLow, 0.005);
  EXPECT_LE(worstHigh, 0.012);
  EXPECT_LE(worstDuv, 0.003);
}

}  // namespace
