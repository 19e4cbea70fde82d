// The documented numeric cases of a probe's colour and flicker derivations, as tables: the values
// stated for them, to the digits stated.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "colour/colour_quantities.h"
#include "colour/colour_temperature.h"
#include "colour/jeita_flicker.h"

namespace {

using namespace tintra::colour;

// An expected value with the tolerance its stated digits give (one unit of the last digit), or
// exactly the float32 nearest to it.
struct Expected {
  double value;
  double tolerance;
};

Expected About(double value, double lastDigit) { return {value, lastDigit}; }
Expected Exactly(double value) { return {value, 0}; }

void ExpectField(const char* field, float actual, const std::optional<Expected>& expected) {
  if (!expected) return;
  if (expected->tolerance == 0) {
    EXPECT_EQ(actual, static_cast<float>(expected->value)) << field;
  } else {
    EXPECT_NEAR(actual, expected->value, expected->tolerance) << field;
  }
}

struct Xyz {
  double X, Y, Z;
};

// A colour at Y = 100 for which the temperature polynomial gives `T0`, at the locus radius
// (duv = 0). The polynomial falls as the slope n rises over every slope the domain allows
// (n < 0), so n is found by bisection; then (u, v) lies on the line of slope n through
// (0.286, 0.245), and u' = u, v' = 1.5·v give X and Z.
Xyz ColourWithPolynomialTemperature(double T0) {
  auto polynomial = [](double n) { return (((129 * n + 613) * n + 1975) * n - 1376) * n + 2312; };
  double low = -5;
  double high = 0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (polynomial(mid) > T0 ? low : high) = mid;
  }
  const double n = (low + high) / 2;
  const double radius = (109.1 - 0.2227 * T0 / 1000) / 1000;
  const double dv = radius / std::sqrt(1 + n * n);
  const double u = 0.286 + n * dv;
  const double v = 0.245 + dv;
  const double up = u;
  const double vp = 1.5 * v;
  const double Y = 100;
  return {Y * 9 * up / (4 * vp), Y, Y * (12 - 3 * up - 20 * vp) / (4 * vp)};
}

struct ColourCase {
  std::string name;
  Xyz xyz;
  UserReference reference;
  bool lvIsInFootLamberts = false;
  std::optional<Expected> sx{}, sy{}, ud{}, vd{}, Lv{}, LvfL{};
  std::optional<std::int32_t> T{};
  std::optional<Expected> duv{}, LsUser{}, usUser{}, vsUser{}, dEUser{};
};

const UserReference kUnset{};
const Expected kUserNotValid = Exactly(-999.0);

std::vector<ColourCase> ColourCases() {
  const Xyz d65{95.047, 100, 108.883};
  const UserReference d65At100{0.3127f, 0.329f, 100};
  const UserReference d65At200{0.3127f, 0.329f, 200};
  return {
      {.name = "D65UnsetReference", .xyz = d65, .reference = kUnset,
       .sx = About(0.312727, 1e-6), .sy = About(0.329023, 1e-6), .ud = About(0.197840, 1e-6),
       .vd = About(0.468336, 1e-6), .Lv = Exactly(100), .LvfL = About(29.19, 0.01), .T = 6512,
       .duv = About(0.003216, 1e-6), .LsUser = kUserNotValid, .usUser = kUserNotValid,
       .vsUser = kUserNotValid, .dEUser = kUserNotValid},
      {.name = "D65ReferenceAt100", .xyz = d65, .reference = d65At100, .T = 6512,
       .LsUser = Exactly(100), .usUser = About(0.01276, 1e-5), .vsUser = About(0.02122, 1e-5),
       .dEUser = About(0.02476, 1e-5)},
      {.name = "D65ReferenceAt200", .xyz = d65, .reference = d65At200, .LsUser = About(76.069, 1e-3),
       .dEUser = About(23.931, 1e-3)},
      {.name = "D65LuminanceInFootLamberts", .xyz = d65, .reference = kUnset, .lvIsInFootLamberts = true,
       .Lv = Exactly(100), .LvfL = Exactly(100), .T = 6512},
      {.name = "IlluminantA", .xyz = {109.85, 100, 35.585}, .reference = kUnset, .T = 2857,
       .duv = About(0.00029, 1e-5)},
      // T0 above 20000: outside the range, while x, y and u', v' are stored normally.
      {.name = "AboveTemperatureRange", .xyz = {50, 100, 150}, .reference = kUnset,
       .sx = About(0.16667, 1e-5), .sy = About(0.33333, 1e-5), .ud = Exactly(0.1), .vd = Exactly(0.45),
       .T = -1, .duv = Exactly(-1.0)},
      // u ≈ 0.47 is not below 0.286: outside the method's domain.
      {.name = "OutsideTemperatureDomain", .xyz = {100, 50, 0}, .reference = kUnset, .T = -1,
       .duv = Exactly(-1.0)},
      {.name = "ZeroState", .xyz = {0, 0, 0}, .reference = d65At100, .sx = Exactly(0), .sy = Exactly(0),
       .ud = Exactly(0), .vd = Exactly(0), .Lv = Exactly(0), .LvfL = Exactly(0), .T = -1,
       .duv = Exactly(-1.0), .LsUser = kUserNotValid, .usUser = kUserNotValid, .vsUser = kUserNotValid,
       .dEUser = kUserNotValid},
      // T0 ≈ 2400 takes the corrected branch: trunc(1.1·T0 − 265) = 2375 for T0 in [2400, 2400.9).
      {.name = "PolynomialTemperature2400", .xyz = ColourWithPolynomialTemperature(2400.45),
       .reference = kUnset, .T = 2375, .duv = About(0, 1e-6)},
  };
}

class DocumentedColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DocumentedColour, DerivedQuantities) {
  const ColourCase& c = GetParam();
  const ColourQuantities q = DeriveColourQuantities(c.xyz.X, c.xyz.Y, c.xyz.Z, c.reference, c.lvIsInFootLamberts);
  ExpectField("sx", q.sx, c.sx);
  ExpectField("sy", q.sy, c.sy);
  ExpectField("ud", q.ud, c.ud);
  ExpectField("vd", q.vd, c.vd);
  ExpectField("Lv", q.Lv, c.Lv);
  ExpectField("LvfL", q.LvfL, c.LvfL);
  if (c.T) {
    EXPECT_EQ(q.T, *c.T);
  }
  ExpectField("duv", q.duv, c.duv);
  ExpectField("LsUser", q.user.LsUser, c.LsUser);
  ExpectField("usUser", q.user.usUser, c.usUser);
  ExpectField("vsUser", q.user.vsUser, c.vsUser);
  ExpectField("dEUser", q.user.dEUser, c.dEUser);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentedColour, ::testing::ValuesIn(ColourCases()),
                         [](const auto& info) { return info.param.name; });

// T from T0: rounded from 2650 K up, the corrected branch below, -1 outside 2300 to 20000.
struct TemperatureCase {
  const char* name;
  double T0;
  std::int32_t T;
};

class TemperatureCorrection : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(TemperatureCorrection, FromPolynomialValue) {
  EXPECT_EQ(CorrectedColourTemperature(GetParam().T0), GetParam().T);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemperatureCorrection,
    ::testing::Values(TemperatureCase{"CorrectedAt2400", 2400, 2375},
                      TemperatureCase{"Below2300", 2299, -1},
                      TemperatureCase{"At2300", 2300, 2265},
                      TemperatureCase{"JustBelow2650", 2649.99, 2649},
                      TemperatureCase{"At2650", 2650, 2650},
                      TemperatureCase{"RoundsHalfUp", 6511.5, 6512},
                      TemperatureCase{"RoundsDown", 6511.49, 6511},
                      TemperatureCase{"At20000", 20000, 20000},
                      TemperatureCase{"Above20000", 20000.01, -1},
                      TemperatureCase{"NotANumber", std::nan(""), -1}),
    [](const auto& info) { return std::string(info.param.name); });

// T0 < 2300 only arises from T0 itself: inside the domain (u < 0.286, v > 0.27) the slope is
// negative and the polynomial, falling in the slope, stays above its value 2312 at slope 0. So no
// colour reaches T0 = 2299, and the lowest temperature a colour gets is trunc(1.1·2312 − 265).
TEST(TemperatureDomain, NoColourBelowThePolynomialsValueAtSlopeZero) {
  double lowest = 1e9;
  for (double u = 0.285999; u > -0.2; u -= 0.0005) {
    for (double v = 0.270001; v < 0.6; v += 0.0005) lowest = std::min(lowest, ColourTemperaturePolynomial(u, v));
  }
  EXPECT_GT(lowest, 2312);
  EXPECT_LT(lowest, 2312.01);
  EXPECT_EQ(CorrectedColourTemperature(lowest), 2278);
}

// The range test is on the float32 duv: a colour whose duv lies just below 0.1 in double precision
// but rounds to the float32 0.1 (which is above 0.1) is outside the range; one whose float32 duv is
// below 0.1 is inside. Found among the float32 colours near duv = 0.1 at about 6000 K.
TEST(TemperatureRange, DuvTestIsOnTheFloat32Value) {
  auto polynomial = [](double n) { return (((129 * n + 613) * n + 1975) * n - 1376) * n + 2312; };
  auto doubleDuv = [&](float ud, float vd) {
    const double u = ud;
    const double v = vd / 1.5;
    const double T0 = polynomial((u - 0.286) / (v - 0.245));
    return std::hypot(u - 0.286, v - 0.245) - (109.1 - 0.2227 * T0 / 1000) / 1000;
  };
  // The point at slope -1.2 (about 6000 K) whose distance is the locus radius plus 0.1.
  const double n = -1.2;
  const double distance = (109.1 - 0.2227 * polynomial(n) / 1000) / 1000 + 0.1;
  const double dv = distance / std::sqrt(1 + n * n);
  const float ud0 = static_cast<float>(0.286 + n * dv);
  const float vd0 = static_cast<float>(1.5 * (0.245 + dv));
  // 601 neighbouring float32 values of each coordinate around that point.
  auto neighbours = [](float centre) {
    std::vector<float> values{centre};
    for (float below = centre, above = centre; values.size() < 601;) {
      values.push_back(below = std::nextafter(below, 0.0f));
      values.push_back(above = std::nextafter(above, 1.0f));
    }
    return values;
  };
  bool foundRoundedUp = false;
  bool foundBelow = false;
  for (float ud : neighbours(ud0)) {
    for (float vd : neighbours(vd0)) {
      const double d = doubleDuv(ud, vd);
      if (!(d < 0.1) || d < 0.1 - 1e-7) continue;
      if (static_cast<float>(d) >= 0.1f) {
        foundRoundedUp = true;
        EXPECT_EQ(CorrelatedColourTemperature(ud, vd).T, kInvalidTemperature) << ud << " " << vd;
      } else {
        foundBelow = true;
        EXPECT_NE(CorrelatedColourTemperature(ud, vd).T, kInvalidTemperature) << ud << " " << vd;
      }
    }
  }
  EXPECT_TRUE(foundRoundedUp);
  EXPECT_TRUE(foundBelow);
}

// The flicker cases: success or failure, the level and chosen spectrum entries. Entries the
// evaluation must not write keep a sentinel.
constexpr float kSentinel = 12345.0f;

struct FlickerCase {
  std::string name;
  std::vector<std::int32_t> samples;
  bool succeeds;
  std::optional<Expected> level;
  std::vector<std::pair<std::size_t, Expected>> spectrum;
};

std::vector<std::int32_t> Sine20Hz() {
  std::vector<std::int32_t> s(kFlickerSamples);
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<std::int32_t>(std::lround(1000 + 100 * std::sin(2 * std::numbers::pi * 20 * n / 512)));
  }
  return s;
}

std::vector<std::int32_t> Impulse(std::size_t at, std::int32_t value) {
  std::vector<std::int32_t> s(kFlickerSamples, 0);
  s[at] = value;
  return s;
}

// An impulse has a flat spectrum: every unweighted amplitude equals the zero-frequency component,
// so each level is 20·log10(√2·w) with the documented weight w of its bin.
Expected FlatLevel(double weight) { return About(20 * std::log10(std::sqrt(2.0) * weight), 1e-5); }

std::vector<FlickerCase> FlickerCases() {
  return {
      {"Sine20Hz", Sine20Hz(), true, About(-22.91, 0.01),
       {{20, About(-22.91, 0.01)}, {65, Exactly(-999.0)}}},
      {"AllZero", std::vector<std::int32_t>(kFlickerSamples, 0), false, std::nullopt, {}},
      // The window is 0 at n = 0, so this impulse leaves nothing, not even a zero-frequency part.
      {"ImpulseAtStart", Impulse(0, 1000), false, std::nullopt, {}},
      {"ImpulseInTheMiddle", Impulse(256, 1000), true, FlatLevel(1.01227692815061),
       {{6, FlatLevel(1)}, {9, FlatLevel(1)}, {10, FlatLevel(1.00291253306658)},
        {20, FlatLevel(1.01227692815061)}, {21, FlatLevel(0.991700712661862)},
        {47, FlatLevel(0.3673163214586)}, {64, FlatLevel(0.00296368013883362)}, {65, Exactly(-999.0)}}},
  };
}

class DocumentedFlicker : public ::testing::TestWithParam<FlickerCase> {};

TEST_P(DocumentedFlicker, LevelAndSpectrum) {
  const FlickerCase& c = GetParam();
  float level = kSentinel;
  std::array<float, kSpectrumEntries> spectrum;
  spectrum.fill(kSentinel);
  const bool ok = JeitaFlicker(std::span<const std::int32_t, kFlickerSamples>(c.samples.data(), kFlickerSamples),
                               level, spectrum);
  ASSERT_EQ(ok, c.succeeds);
  if (!ok) {
    EXPECT_EQ(level, kSentinel);
    for (float entry : spectrum) EXPECT_EQ(entry, kSentinel);
    return;
  }
  ExpectField("level", level, c.level);
  for (const auto& [bin, expected] : c.spectrum) ExpectField(("spectrum " + std::to_string(bin)).c_str(), spectrum[bin], expected);
  for (std::size_t f = 0; f < kSpectrumEntries; ++f) {
    if (f < kSpectrumFirstHz || f > kSpectrumLastHz) {
      EXPECT_EQ(spectrum[f], kSentinel) << "entry " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentedFlicker, ::testing::ValuesIn(FlickerCases()),
                         [](const auto& info) { return info.param.name; });

// The weighting table holds the documented factors of 10 to 64 Hz: two checksums of them (their
// sum and their sum weighted by the bin) catch a mistyped digit down to about the twelfth, and a
// swap of two entries; 1 below 10 Hz, 0 from 65 Hz.
TEST(JeitaWeights, AreTheDocumentedFactors) {
  double sum = 0;
  double binWeighted = 0;
  for (std::size_t k = 10; k <= 64; ++k) {
    sum += kJeitaWeight[k];
    binWeighted += static_cast<double>(k) * kJeitaWeight[k];
  }
  EXPECT_NEAR(sum, 31.391697165921812, 5e-13);
  EXPECT_NEAR(binWeighted, 856.1550907342117, 1e-11);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(kJeitaWeight[k], 1) << k;
  for (std::size_t k = 65; k < kJeitaBins; ++k) EXPECT_EQ(kJeitaWeight[k], 0) << k;
}

// The 20 Hz wave's level is the largest weighted component, bin 20's.
TEST(DocumentedFlickerLevel, IsTheLevelOfTheLargestWeightedComponent) {
  const std::vector<std::int32_t> s = Sine20Hz();
  float level = 0;
  std::array<float, kSpectrumEntries> spectrum{};
  ASSERT_TRUE(JeitaFlicker(std::span<const std::int32_t, kFlickerSamples>(s.data(), kFlickerSamples), level, spectrum));
  EXPECT_EQ(level, spectrum[20]);
  for (std::size_t f = kSpectrumFirstHz; f <= kSpectrumLastHz; ++f) {
    if (f != 20) {
      EXPECT_LT(spectrum[f], level - 5) << "entry " << f;
    }
  }
}

}  // namespace
