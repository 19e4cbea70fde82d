// Degenerate inputs never fail a derivation and never give a NaN or an infinity: every quantity
// is either derived or its marker. Swept over zeros, signs, denormals, the edge of float32, values
// beyond it, infinities and NaN, for the colour and for the user reference; and over extreme and
// empty waveforms for the flicker level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "colour/colour_quantities.h"
#include "colour/jeita_flicker.h"

namespace {

using namespace tintra::colour;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFloatMax = std::numeric_limits<float>::max();

const double kValues[] = {0.0,   -0.0, 5e-324, -5e-324, 1e-300, 1e-30,   -1e-30,    1,         -1,
                          100,   -100, 1e30,   kFloatMax, -kFloatMax, 3.41e38, 1e300, -1e300,
                          kInf,  -kInf, std::numeric_limits<double>::quiet_NaN()};

const UserReference kReferences[] = {
    {},                                     // unset: -1.0 each
    {0.3127f, 0.329f, 100},                 // D65 at 100
    {0.3127f, 0.329f, 0},                   // no luminance
    {0.3127f, 0.329f, -100},                // a negative luminance
    {0.3127f, 0.329f, 1e-45f},              // a denormal luminance
    {0.3127f, 0.329f, 3.4e38f},             // the largest luminances
    {0.3127f, 0.329f, NAN},                 // NaN luminance
    {0.3127f, 0.329f, INFINITY},            // infinite luminance
    {NAN, 0.329f, 100},                     // NaN chromaticity
    {1.5f, 0, 100},                         // 12·y + 3 − 2·x = 0
    {-INFINITY, 3e38f, 100},                // infinite chromaticity
    {0.3127f, 1e-38f, 1e-40f},              // a near-zero reference
};

bool HasFloat(double v) { return std::fabs(v) <= kFloatMax; }

void ExpectSame(const ColourQuantities& a, const ColourQuantities& b) {
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(a.Z, b.Z);
  EXPECT_EQ(a.sx, b.sx);
  EXPECT_EQ(a.sy, b.sy);
  EXPECT_EQ(a.Lv, b.Lv);
  EXPECT_EQ(a.LvfL, b.LvfL);
  EXPECT_EQ(a.ud, b.ud);
  EXPECT_EQ(a.vd, b.vd);
  EXPECT_EQ(a.T, b.T);
  EXPECT_EQ(a.duv, b.duv);
  EXPECT_EQ(a.user.LsUser, b.user.LsUser);
  EXPECT_EQ(a.user.usUser, b.user.usUser);
  EXPECT_EQ(a.user.vsUser, b.user.vsUser);
  EXPECT_EQ(a.user.dEUser, b.user.dEUser);
}

TEST(DegenerateColour, EveryQuantityIsDerivedOrItsMarker) {
  int derived = 0;
  for (double X : kValues) {
    for (double Y : kValues) {
      for (double Z : kValues) {
        for (const UserReference& ref : kReferences) {
          for (bool fL : {false, true}) {
            SCOPED_TRACE(testing::Message() << "X " << X << " Y " << Y << " Z " << Z << " RefX " << ref.RefX
                                            << " RefY " << ref.RefY << " RefLv " << ref.RefLv << " fL " << fL);
            const ColourQuantities q = DeriveColourQuantities(X, Y, Z, ref, fL);
            // What the probe hands out as float32 must be finite.
            for (double v : {q.X, q.Y, q.Z}) ASSERT_TRUE(HasFloat(v));
            for (float v : {q.sx, q.sy, q.Lv, q.LvfL, q.ud, q.vd, q.duv, q.user.LsUser, q.user.usUser,
                            q.user.vsUser, q.user.dEUser}) {
              ASSERT_TRUE(std::isfinite(v));
            }
            if (X == 0 && Y == 0 && Z == 0) {
              ExpectSame(q, kColourZeroState);
              continue;
            }
            if (!HasFloat(X) || !HasFloat(Y) || !HasFloat(Z)) {
              ExpectSame(q, kColourNotMeasured);
              continue;
            }
            ++derived;
            EXPECT_EQ(q.X, X);
            EXPECT_EQ(q.Y, Y);
            EXPECT_EQ(q.Z, Z);
            EXPECT_EQ(q.Lv, static_cast<float>(Y));
            // x, y and u', v' are each derived as a pair or marked as a pair.
            const double S = X + Y + Z;
            if (HasFloat(X / S) && HasFloat(Y / S)) {
              EXPECT_EQ(q.sx, static_cast<float>(X / S));
            } else {
              EXPECT_EQ(q.sx, kInvalidValue);
              EXPECT_EQ(q.sy, kInvalidValue);
            }
            const double D = X + 15 * Y + 3 * Z;
            const bool uvDerived = HasFloat(4 * X / D) && HasFloat(9 * Y / D);
            if (!uvDerived) {
              EXPECT_EQ(q.ud, kInvalidValue);
              EXPECT_EQ(q.vd, kInvalidValue);
            }
            // T and duv: both markers, or a temperature of the method's range with |duv| < 0.1.
            EXPECT_EQ(q.T == kInvalidTemperature, q.duv == kInvalidValue);
            if (q.T != kInvalidTemperature) {
              EXPECT_TRUE(uvDerived);
              EXPECT_GE(q.T, 2278);
              EXPECT_LE(q.T, 20000);
              EXPECT_LT(std::fabs(q.duv), 0.1f);
            }
            // The user quantities: all four markers, or derived from a positive reference luminance.
            const bool userMarked = q.user.LsUser == kInvalidUserOrFlicker;
            EXPECT_EQ(q.user.usUser == kInvalidUserOrFlicker, userMarked);
            EXPECT_EQ(q.user.vsUser == kInvalidUserOrFlicker, userMarked);
            EXPECT_EQ(q.user.dEUser == kInvalidUserOrFlicker, userMarked);
            if (!userMarked) {
              EXPECT_TRUE(uvDerived);
              EXPECT_GT(ref.RefLv, 0);
              EXPECT_GT(Y / ref.RefLv, 0.008856);
              EXPECT_GT(q.user.LsUser, 7.99f);
              EXPECT_GE(q.user.dEUser, 0);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(derived, 1000);  // the sweep does reach the derivations, not only the early exits
}

// A negative reading of a positive-luminance reference is too dark for L*; a negative reference
// (the -1.0 of an unset one, or any other) gives no L* even for a negative reading.
TEST(DegenerateColour, NegativeLuminancesGiveNoLightness) {
  const UserReference positive{0.3127f, 0.329f, 100};
  const UserReference unset{};
  const UserReference negative{0.3127f, 0.329f, -100};
  for (const UserReference& ref : {positive, unset, negative}) {
    EXPECT_EQ(DeriveColourQuantities(-95, -100, -108, ref, false).user.LsUser, kInvalidUserOrFlicker);
    EXPECT_EQ(DeriveColourQuantities(5, -1, 5, ref, false).user.dEUser, kInvalidUserOrFlicker);
  }
}

// Called on its own with a luminance beyond float32, the L*u*v* derivation has no L* to store.
TEST(DegenerateColour, LightnessBeyondFloat32IsMarked) {
  const UserLuv luv = Cie1976LuvAgainstReference(1e300, {0.2f, 0.5f}, {0.3127f, 0.329f, 1});
  EXPECT_EQ(luv.LsUser, kInvalidUserOrFlicker);
  EXPECT_EQ(luv.dEUser, kInvalidUserOrFlicker);
  const UserLuv justInside = Cie1976LuvAgainstReference(kFloatMax, {0.2f, 0.5f}, {0.3127f, 0.329f, 1e-45f});
  EXPECT_TRUE(std::isfinite(justInside.dEUser));
  EXPECT_GT(justInside.LsUser, 1e29f);
}

// X + Y + Z = 0 or X + 15·Y + 3·Z = 0 while the values are not all 0: the pair it divides is marked,
// and what derives from u', v' with it; the rest is derived.
TEST(DegenerateColour, ZeroDenominatorsMarkWhatDependsOnThem) {
  const UserReference ref{0.3127f, 0.329f, 1};
  const ColourQuantities zeroSum = DeriveColourQuantities(2, 1, -3, ref, false);
  EXPECT_EQ(zeroSum.sx, kInvalidValue);
  EXPECT_EQ(zeroSum.sy, kInvalidValue);
  EXPECT_NEAR(zeroSum.ud, 4 * 2 / (2 + 15 - 9.0), 1e-7);
  EXPECT_EQ(zeroSum.Lv, 1);

  const ColourQuantities zeroUcs = DeriveColourQuantities(-15, 1, 0, ref, false);
  EXPECT_NEAR(zeroUcs.sx, -15 / -14.0, 1e-6);
  EXPECT_EQ(zeroUcs.ud, kInvalidValue);
  EXPECT_EQ(zeroUcs.vd, kInvalidValue);
  EXPECT_EQ(zeroUcs.T, kInvalidTemperature);
  EXPECT_EQ(zeroUcs.duv, kInvalidValue);
  EXPECT_EQ(zeroUcs.user.LsUser, kInvalidUserOrFlicker);
}

// Extreme, empty and random waveforms: the evaluation fails only without a zero-frequency
// component, writes nothing then, and otherwise gives finite levels or -999.0 only.
TEST(DegenerateFlicker, LevelsAreFiniteOrMarkers) {
  using Samples = std::array<std::int32_t, kFlickerSamples>;
  std::vector<Samples> waveforms;
  auto constant = [](std::int32_t v) {
    Samples s;
    s.fill(v);
    return s;
  };
  waveforms.push_back(constant(0));
  waveforms.push_back(constant(1));
  waveforms.push_back(constant(-1));
  waveforms.push_back(constant(INT32_MAX));
  waveforms.push_back(constant(INT32_MIN));
  Samples alternating{};
  for (std::size_t n = 0; n < kFlickerSamples; ++n) alternating[n] = n % 2 ? INT32_MIN : INT32_MAX;
  waveforms.push_back(alternating);
  for (std::size_t at : {0u, 1u, 255u, 511u}) {
    Samples impulse{};
    impulse[at] = INT32_MIN;
    waveforms.push_back(impulse);
  }
  std::mt19937 random(99);
  std::uniform_int_distribution<std::int32_t> full(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 20; ++i) {
    Samples s;
    for (auto& v : s) v = full(random);
    waveforms.push_back(s);
  }

  for (std::size_t w = 0; w < waveforms.size(); ++w) {
    SCOPED_TRACE(testing::Message() << "waveform " << w);
    const JeitaAmplitudes A = WeightedJeitaAmplitudes(waveforms[w]);
    for (double a : A) ASSERT_TRUE(std::isfinite(a));
    float level = 777;
    std::array<float, kSpectrumEntries> spectrum;
    spectrum.fill(777);
    const bool ok = JeitaFlicker(waveforms[w], level, spectrum);
    EXPECT_EQ(ok, A[0] != 0);
    if (!ok) {
      EXPECT_EQ(level, 777);
      for (float v : spectrum) EXPECT_EQ(v, 777);
      continue;
    }
    EXPECT_TRUE(std::isfinite(level));
    for (std::size_t f = kSpectrumFirstHz; f <= kSpectrumLastHz; ++f) EXPECT_TRUE(std::isfinite(spectrum[f])) << f;
  }
  // Only the waveforms that vanish under the window fail: all zero, and the impulse at n = 0.
  EXPECT_EQ(WeightedJeitaAmplitudes(waveforms[0])[0], 0);
  EXPECT_EQ(WeightedJeitaAmplitudes(waveforms[6])[0], 0);
}

// Amplitudes whose weighted components 6 to 65 are all 0 while the zero-frequency one is not: a
// waveform without flicker. Its level is -999.0 (the logarithm of 0 has no value), every spectrum
// entry too, and the evaluation succeeds. Amplitudes that are not finite give markers as well.
TEST(DegenerateFlicker, NoWeightedComponentGivesMarkersAndSucceeds) {
  JeitaAmplitudes A{};
  A[0] = 1000;
  A[3] = 50;  // below the band: not part of the level
  float level = 0;
  std::array<float, kSpectrumEntries> spectrum{};
  ASSERT_TRUE(JeitaFlickerLevels(A, level, spectrum));
  EXPECT_EQ(level, kInvalidUserOrFlicker);
  for (std::size_t f = kSpectrumFirstHz; f <= kSpectrumLastHz; ++f) EXPECT_EQ(spectrum[f], kInvalidUserOrFlicker) << f;

  A[0] = 0;
  A[20] = 1;
  level = 5;
  EXPECT_FALSE(JeitaFlickerLevels(A, level, spectrum));
  EXPECT_EQ(level, 5);

  for (double bad : {std::numeric_limits<double>::quiet_NaN(), kInf, -1.0}) {
    A[0] = bad;
    ASSERT_TRUE(JeitaFlickerLevels(A, level, spectrum));
    EXPECT_EQ(level, kInvalidUserOrFlicker);
    EXPECT_EQ(spectrum[20], kInvalidUserOrFlicker);
  }
  EXPECT_EQ(FlickerLevelDb(1e-320, 1e300), kInvalidUserOrFlicker);  // the ratio underflows to 0
  EXPECT_NEAR(FlickerLevelDb(1, 1), 20 * std::log10(std::sqrt(2.0)), 1e-6);
}

}  // namespace
