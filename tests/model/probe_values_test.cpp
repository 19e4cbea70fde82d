// A probe's values as the host reads them: the output-flag rule of every value getter, the
// derived quantities as each getter hands them out (the fL flag and the reference taken from the
// probe's memory-status record), degenerate stores, the flicker spectrum, the invalidations and
// the copy a cloned set makes.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "instrument_probes.h"
#include "model/server_flags.h"

namespace model_test {
namespace {

using FloatGetter = HRESULT (STDMETHODCALLTYPE IProbe::*)(float*);
using LongGetter = HRESULT (STDMETHODCALLTYPE IProbe::*)(LONG*);

struct FloatValue {
  const char* name;
  FloatGetter get;
  float initial;
};
struct LongValue {
  const char* name;
  LongGetter get;
  LONG initial;
};

// Every value getter of IProbe, with the value a new probe holds.
const FloatValue kFloatValues[] = {
    {"X", &IProbe::get_X, -1.0f},           {"Y", &IProbe::get_Y, -1.0f},
    {"Z", &IProbe::get_Z, -1.0f},           {"FlckrJEITA", &IProbe::get_FlckrJEITA, -999.0f},
    {"Lv", &IProbe::get_Lv, -1.0f},         {"ud", &IProbe::get_ud, -1.0f},
    {"vd", &IProbe::get_vd, -1.0f},         {"dEUser", &IProbe::get_dEUser, -999.0f},
    {"FlckrFMA", &IProbe::get_FlckrFMA, -1.0f}, {"sy", &IProbe::get_sy, -1.0f},
    {"sx", &IProbe::get_sx, -1.0f},         {"duv", &IProbe::get_duv, -1.0f},
    {"usUser", &IProbe::get_usUser, -999.0f}, {"vsUser", &IProbe::get_vsUser, -999.0f},
    {"LsUser", &IProbe::get_LsUser, -999.0f}, {"LvfL", &IProbe::get_LvfL, -1.0f},
    {"R", &IProbe::get_R, -1.0f},           {"G", &IProbe::get_G, -1.0f},
    {"B", &IProbe::get_B, -1.0f},
};
const LongValue kLongValues[] = {
    {"T", &IProbe::get_T, -1},      {"RD", &IProbe::get_RD, -1},     {"RAD", &IProbe::get_RAD, -1},
    {"RFMA", &IProbe::get_RFMA, -1}, {"RJEITA", &IProbe::get_RJEITA, -1},
};

constexpr float kFloatSentinel = 12345.5f;
constexpr LONG kLongSentinel = 0x5E5E5E5E;

float Read(IProbe* probe, FloatGetter get) {
  float value = kFloatSentinel;
  EXPECT_EQ((probe->*get)(&value), S_OK);
  return value;
}
LONG Read(IProbe* probe, LongGetter get) {
  LONG value = kLongSentinel;
  EXPECT_EQ((probe->*get)(&value), S_OK);
  return value;
}
float Spectrum(IProbe* probe, LONG frequency) {
  float value = kFloatSentinel;
  EXPECT_EQ(probe->GetSpectrum(frequency, &value), S_OK) << frequency << " Hz";
  return value;
}

// 1000 + 100·sin(2π·f·n/512), rounded to the nearest integer.
std::array<std::int32_t, 512> SineWave(double hz) {
  std::array<std::int32_t, 512> s{};
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<std::int32_t>(std::lround(1000 + 100 * std::sin(2 * std::numbers::pi * hz * n / 512)));
  }
  return s;
}

class ProbeValues : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(), "13", instrument));
    tintra::ServerWideFlags().BrightnessUnitIsFL = false;
  }
  void TearDown() override {
    tintra::ServerWideFlags().BrightnessUnitIsFL = false;
    ModelTest::TearDown();
  }
  CProbe& P1() { return instrument.Probe(1); }
  IProbe* Itf1() { return instrument.ProbeItf(1); }
  tintra::ProbeMemoryStatus& Record1() { return *instrument.context->ProbeMemoryStatusRec(1); }
};

TEST_F(ProbeValues, EveryValueGetterFailsWhileTheProbeIsNoOutputProbe) {
  P1().StoreXYZ(95.047, 100, 108.883);
  P1().StoreAnalyzerRGB(1, 2, 3);
  P1().SetRD(0);
  for (LONG flag : {0, 1}) {
    P1().SetOutput(flag);
    for (const FloatValue& v : kFloatValues) {
      SCOPED_TRACE(std::string(v.name) + (flag ? " output probe" : " not an output probe"));
      float value = kFloatSentinel;
      const HRESULT hr = (Itf1()->*v.get)(&value);
      if (flag == 0) {
        EXPECT_EQ(hr, static_cast<HRESULT>(0x800401AD));
        EXPECT_EQ(Described(), Sdk(kNoOutputProbes));
        EXPECT_EQ(value, kFloatSentinel) << "a refused getter leaves its result alone";
        // The flag is tested before the pointer.
        EXPECT_EQ((Itf1()->*v.get)(nullptr), static_cast<HRESULT>(0x800401AD));
      } else {
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_EQ((Itf1()->*v.get)(nullptr), E_POINTER);
        EXPECT_EQ(Described(), Sdk(kNullPointer));
      }
    }
    for (const LongValue& v : kLongValues) {
      SCOPED_TRACE(std::string(v.name) + (flag ? " output probe" : " not an output probe"));
      LONG value = kLongSentinel;
      const HRESULT hr = (Itf1()->*v.get)(&value);
      EXPECT_EQ(hr, flag == 0 ? static_cast<HRESULT>(0x800401AD) : S_OK);
      if (flag == 0) {
        EXPECT_EQ(value, kLongSentinel);
      }
      EXPECT_EQ((Itf1()->*v.get)(nullptr), flag == 0 ? static_cast<HRESULT>(0x800401AD) : E_POINTER);
    }
  }
}

TEST_F(ProbeValues, ANewProbeHoldsEveryMarker) {
  P1().SetOutput(1);
  for (const FloatValue& v : kFloatValues) EXPECT_EQ(Read(Itf1(), v.get), v.initial) << v.name;
  for (const LongValue& v : kLongValues) EXPECT_EQ(Read(Itf1(), v.get), v.initial) << v.name;
  for (LONG f = 6; f <= 65; ++f) EXPECT_EQ(Spectrum(Itf1(), f), -999.0f) << f;
}

// What each getter hands out after one store; -2 in a column means "not checked here".
TEST_F(ProbeValues, EachGetterHandsOutItsOwnQuantity) {
  struct Row {
    const char* what;
    double X, Y, Z;
    bool fl;
    float RefX, RefY, RefLv;  // the probe's memory-status record
    double sx, sy, ud, vd, Lv, LvfL;
    LONG T;
    double duv, LsUser, usUser, vsUser, dEUser;
  };
  const Row rows[] = {
      {"D65, no reference", 95.047, 100, 108.883, false, -1, -1, -1,
       0.312727, 0.329023, 0.197840, 0.468336, 100, 29.19, 6512, 0.003216, -999, -999, -999, -999},
      {"D65 against its own white", 95.047, 100, 108.883, false, 0.3127f, 0.329f, 100,
       0.312727, 0.329023, 0.197840, 0.468336, 100, 29.19, 6512, 0.003216, 100, 0.01276, 0.02122, 0.02476},
      {"D65 against a white twice as bright", 95.047, 100, 108.883, false, 0.3127f, 0.329f, 200,
       0.312727, 0.329023, 0.197840, 0.468336, 100, 29.19, 6512, 0.003216, 76.069, -2, -2, 23.931},
      {"D65 in fL", 95.047, 100, 108.883, true, -1, -1, -1,
       0.312727, 0.329023, 0.197840, 0.468336, 100, 100, 6512, 0.003216, -999, -999, -999, -999},
      {"2857 K", 109.85, 100, 35.585, false, -1, -1, -1, -2, -2, -2, -2, 100, -2, 2857, 0.00029, -999, -999, -999, -999},
      {"beyond 20000 K", 50, 100, 150, false, -1, -1, -1, 0.16667, 0.33333, 0.1, 0.45, 100, -2, -1, -1, -999, -999, -999, -999},
      {"outside the method", 100, 50, 0, false, -1, -1, -1, -2, -2, -2, -2, 50, -2, -1, -1, -999, -999, -999, -999},
      {"dark", 0, 0, 0, false, 0.3127f, 0.329f, 100, 0, 0, 0, 0, 0, 0, -1, -1, -999, -999, -999, -999},
  };
  P1().SetOutput(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    tintra::ServerWideFlags().BrightnessUnitIsFL = row.fl;
    Record1().RefX = row.RefX;
    Record1().RefY = row.RefY;
    Record1().RefLv = row.RefLv;
    P1().StoreXYZ(row.X, row.Y, row.Z);
    const struct {
      const char* name;
      FloatGetter get;
      double expected;
      double tolerance;
    } checks[] = {
        {"sx", &IProbe::get_sx, row.sx, 1e-5},         {"sy", &IProbe::get_sy, row.sy, 1e-5},
        {"ud", &IProbe::get_ud, row.ud, 1e-5},         {"vd", &IProbe::get_vd, row.vd, 1e-5},
        {"Lv", &IProbe::get_Lv, row.Lv, 0},            {"LvfL", &IProbe::get_LvfL, row.LvfL, 0.005},
        {"duv", &IProbe::get_duv, row.duv, 5e-6},      {"LsUser", &IProbe::get_LsUser, row.LsUser, 1e-3},
        {"usUser", &IProbe::get_usUser, row.usUser, 1e-5}, {"vsUser", &IProbe::get_vsUser, row.vsUser, 1e-5},
        {"dEUser", &IProbe::get_dEUser, row.dEUser, 1e-3},
    };
    for (const auto& check : checks) {
      if (check.expected == -2) continue;
      EXPECT_NEAR(Read(Itf1(), check.get), check.expected, check.tolerance) << check.name;
    }
    EXPECT_EQ(Read(Itf1(), &IProbe::get_T), row.T);
    // The tristimulus values come back as stored, rounded to float32.
    EXPECT_EQ(Read(Itf1(), &IProbe::get_X), static_cast<float>(row.X));
    EXPECT_EQ(Read(Itf1(), &IProbe::get_Y), static_cast<float>(row.Y));
    EXPECT_EQ(Read(Itf1(), &IProbe::get_Z), static_cast<float>(row.Z));
  }
}

TEST_F(ProbeValues, TheReferenceIsReadWhenTheColourIsStoredAndOnlyThen) {
  P1().SetOutput(1);
  Record1() = {-1, -1, -1, 0.3127f, 0.329f, 100};
  P1().StoreXYZ(95.047, 100, 108.883);
  EXPECT_NEAR(Read(Itf1(), &IProbe::get_LsUser), 100, 1e-3);
  // A new reference (a memory channel change) leaves the stored quantities alone...
  Record1().RefLv = 200;
  EXPECT_NEAR(Read(Itf1(), &IProbe::get_LsUser), 100, 1e-3);
  // ...until the next store.
  P1().StoreXYZ(95.047, 100, 108.883);
  EXPECT_NEAR(Read(Itf1(), &IProbe::get_LsUser), 76.069, 1e-3);
  // Each probe reads its own record: probe 3's is still unset.
  instrument.Probe(3).SetOutput(1);
  instrument.Probe(3).StoreXYZ(95.047, 100, 108.883);
  EXPECT_EQ(Read(instrument.ProbeItf(3), &IProbe::get_LsUser), -999.0f);
}

TEST_F(ProbeValues, TheUnitFlagIsTheServersNotTheProbes) {
  P1().SetOutput(1);
  instrument.Probe(3).SetOutput(1);
  tintra::ServerWideFlags().BrightnessUnitIsFL = true;
  P1().StoreXYZ(95.047, 100, 108.883);
  tintra::ServerWideFlags().BrightnessUnitIsFL = false;
  instrument.Probe(3).StoreXYZ(95.047, 100, 108.883);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_LvfL), 100.0f) << "taken when stored";
  EXPECT_NEAR(Read(instrument.ProbeItf(3), &IProbe::get_LvfL), 29.19, 0.005);
}

TEST_F(ProbeValues, DegenerateStoresLeaveOnlyFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double X, Y, Z;
  } colours[] = {
      {nan, 100, 100}, {100, nan, 100}, {100, 100, nan}, {inf, 100, 100}, {100, -inf, 100},
      {1e300, 1, 1},   {1, 1e300, 1},   {1, -1, 0},      {-1, 0, 1.0 / 3}, {-5, -5, -5},
      {1e-300, 1e-300, 1e-300},         {0, 1e-320, 0},  {100, 0, 0},      {0, 100, 0},
  };
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float finf = std::numeric_limits<float>::infinity();
  P1().SetOutput(1);
  for (float RefLv : {-1.0f, 0.0f, 1e-30f, 100.0f, finf, fnan}) {
    Record1() = {-1, -1, -1, 0.3127f, 0.329f, RefLv};
    for (const auto& c : colours) {
      SCOPED_TRACE(::testing::Message() << c.X << ", " << c.Y << ", " << c.Z << " against Lv " << RefLv);
      P1().StoreXYZ(c.X, c.Y, c.Z);
      for (const FloatValue& v : kFloatValues) EXPECT_TRUE(std::isfinite(Read(Itf1(), v.get))) << v.name;
    }
  }
  P1().StoreAnalyzerRGB(fnan, finf, -finf);
  P1().StoreFlckrFMA(fnan);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_R), -1.0f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_G), -1.0f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_B), -1.0f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_FlckrFMA), -1.0f);
}

TEST_F(ProbeValues, EachStoreTouchesOnlyItsOwnValues) {
  P1().SetOutput(1);
  P1().StoreXYZ(95.047, 100, 108.883);
  P1().StoreAnalyzerRGB(10.5f, 20.25f, 30.125f);
  P1().StoreFlckrFMA(4.5f);
  const std::array<std::int32_t, 512> wave = SineWave(20);
  ASSERT_TRUE(P1().StoreFlickerSamples(wave));
  P1().SetRD(1);
  P1().SetRAD(2);
  P1().SetRFMA(3);
  P1().SetRJEITA(4);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_Lv), 100.0f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_R), 10.5f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_G), 20.25f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_B), 30.125f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_FlckrFMA), 4.5f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_RD), 1);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_RAD), 2);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_RFMA), 3);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_RJEITA), 4);

  P1().InvalidateRGB();
  EXPECT_EQ(Read(Itf1(), &IProbe::get_R), -1.0f);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_Lv), 100.0f) << "the colour stays";
  P1().InvalidateFlckrFMA();
  EXPECT_EQ(Read(Itf1(), &IProbe::get_FlckrFMA), -1.0f);
  P1().InvalidateColor();
  for (const FloatValue& v : kFloatValues) {
    const std::string name = v.name;
    if (name == "FlckrJEITA") continue;
    EXPECT_EQ(Read(Itf1(), v.get), v.initial) << name;
  }
  EXPECT_EQ(Read(Itf1(), &IProbe::get_T), -1);
  EXPECT_NE(Read(Itf1(), &IProbe::get_FlckrJEITA), -999.0f) << "the flicker level stays";
  EXPECT_EQ(Read(Itf1(), &IProbe::get_RD), 1) << "result codes are set apart";
}

TEST_F(ProbeValues, ResetValuesClearsEveryValueButTheSpectrum) {
  P1().SetOutput(1);
  P1().StoreXYZ(95.047, 100, 108.883);
  P1().StoreAnalyzerRGB(1, 2, 3);
  P1().StoreFlckrFMA(4);
  ASSERT_TRUE(P1().StoreFlickerSamples(SineWave(20)));
  P1().SetRD(0);
  P1().SetRAD(0);
  P1().SetRFMA(0);
  P1().SetRJEITA(0);
  const float level20 = Spectrum(Itf1(), 20);
  P1().ResetValues();
  for (const FloatValue& v : kFloatValues) EXPECT_EQ(Read(Itf1(), v.get), v.initial) << v.name;
  for (const LongValue& v : kLongValues) EXPECT_EQ(Read(Itf1(), v.get), v.initial) << v.name;
  EXPECT_EQ(Spectrum(Itf1(), 20), level20);
}

TEST_F(ProbeValues, SpectrumRangeAndOrderOfChecks) {
  // Not an output probe: the spectrum is readable all the same.
  const struct {
    LONG frequency;
    bool pointer;
    HRESULT hr;
    const char* detail;
  } rows[] = {
      {5, true, static_cast<HRESULT>(0x800401A7), "--Data value is too low\n--check value"},
      {-1, true, static_cast<HRESULT>(0x800401A7), "--Data value is too low\n--check value"},
      {66, true, static_cast<HRESULT>(0x800401A8), "--Data value is too high\n--check value"},
      {255, true, static_cast<HRESULT>(0x800401A8), "--Data value is too high\n--check value"},
      {5, false, E_POINTER, kNullPointer},  // the pointer is checked first
      {6, false, E_POINTER, kNullPointer},
      {6, true, S_OK, nullptr},
      {65, true, S_OK, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frequency);
    float value = kFloatSentinel;
    EXPECT_EQ(Itf1()->GetSpectrum(row.frequency, row.pointer ? &value : nullptr), row.hr);
    if (row.detail != nullptr) {
      EXPECT_EQ(Described(), Sdk(row.detail));
      EXPECT_EQ(value, kFloatSentinel);
    } else {
      EXPECT_EQ(value, -999.0f);
    }
  }
}

TEST_F(ProbeValues, FlickerLevelAndSpectrumOfATwentyHertzWave) {
  ASSERT_TRUE(P1().StoreFlickerSamples(SineWave(20)));
  P1().SetOutput(1);
  EXPECT_NEAR(Read(Itf1(), &IProbe::get_FlckrJEITA), -22.91, 0.01);
  EXPECT_NEAR(Spectrum(Itf1(), 20), -22.91, 0.01);
  EXPECT_EQ(Spectrum(Itf1(), 65), -999.0f) << "bin 65 weighs 0";
  EXPECT_LT(Spectrum(Itf1(), 30), Spectrum(Itf1(), 20) - 20) << "far from the wave's frequency";

  // A waveform without a zero-frequency component fails and takes the earlier result with it.
  const std::array<std::int32_t, 512> zeros{};
  EXPECT_FALSE(P1().StoreFlickerSamples(zeros));
  EXPECT_EQ(Read(Itf1(), &IProbe::get_FlckrJEITA), -999.0f);
  for (LONG f = 6; f <= 65; ++f) EXPECT_EQ(Spectrum(Itf1(), f), -999.0f) << f;
}

TEST_F(ProbeValues, ACopyKeepsTheValuesOfTheMomentItWasMade) {
  P1().SetOutput(1);
  Record1() = {-1, -1, -1, 0.3127f, 0.329f, 100};
  P1().StoreXYZ(95.047, 100, 108.883);
  P1().StoreAnalyzerRGB(1, 2, 3);
  ASSERT_TRUE(P1().StoreFlickerSamples(SineWave(20)));
  P1().SetRD(0);

  ObjectPtr<CProbe> copy;
  ASSERT_EQ(tintra::MakeObject(&copy, instrument.context), S_OK);
  copy->CopyFrom(P1());
  IProbe* copyItf = copy.Get();
  for (const FloatValue& v : kFloatValues) EXPECT_EQ(Read(copyItf, v.get), Read(Itf1(), v.get)) << v.name;
  for (const LongValue& v : kLongValues) EXPECT_EQ(Read(copyItf, v.get), Read(Itf1(), v.get)) << v.name;
  for (LONG f = 6; f <= 65; ++f) EXPECT_EQ(Spectrum(copyItf, f), Spectrum(Itf1(), f)) << f;
  LONG number = 0;
  EXPECT_EQ(copyItf->get_Number(&number), S_OK);
  EXPECT_EQ(number, 1);

  // Later stores on the source do not reach the copy, nor the copy's on the source.
  P1().StoreXYZ(10, 20, 30);
  P1().InvalidateRGB();
  P1().SetOutput(0);
  EXPECT_NEAR(Read(copyItf, &IProbe::get_LsUser), 100, 1e-3);
  EXPECT_EQ(Read(copyItf, &IProbe::get_Lv), 100.0f);
  EXPECT_EQ(Read(copyItf, &IProbe::get_R), 1.0f);
  copy->StoreXYZ(1, 2, 3);
  P1().SetOutput(1);
  EXPECT_EQ(Read(Itf1(), &IProbe::get_Lv), 20.0f);

  // It shares the alias table: its ID follows the source's.
  EXPECT_EQ(IdOf(copyItf), "P1");
  instrument.context->ProbeAliasTable().SetID(1, OLESTR("Left"));
  EXPECT_EQ(IdOf(copyItf), "Left");
  copy.Reset();
}

TEST_F(ProbeValues, AProbeNeedsItsInstrument) {
  ObjectPtr<CProbe> orphan;
  EXPECT_EQ(tintra::MakeObject(&orphan, std::shared_ptr<tintra::InstrumentContext>()), E_INVALIDARG);
  EXPECT_FALSE(orphan);
}

}  // namespace
}  // namespace model_test
