// The JEITA flicker measurement end to end against kro-sim: the pre-check of the newer firmware
// with its sync and display-probe handling, the per-probe lines of the older firmware, the
// waveform transfer of 13 blocks per probe, and what fails a probe or the whole measurement.
#include <algorithm>
#include <array>
#include <cmath>

#include "measuring_kro.h"

namespace {

using CommandList = std::vector<std::string>;

constexpr const char* kNewerFirmware = "Ver.1.20";  // fifth character '1'
constexpr const char* kOlderFirmware = "Ver.2.00";

// The level of a 10 % modulation at 20 Hz.
constexpr double kLevelAt20Hz = -22.91;

// The level of the first 512 samples of `waveform`, as the probe computes it from a whole waveform.
double LevelOf(const std::vector<int>& waveform) {
  std::array<std::int32_t, tintra::colour::kFlickerSamples> samples{};
  std::copy_n(waveform.begin(), samples.size(), samples.begin());
  float level = 0;
  std::array<float, tintra::colour::kSpectrumEntries> spectrum{};
  if (!tintra::colour::JeitaFlicker(samples, level, spectrum)) return 0.0;
  return level;
}

// At 40 Hz, where the weighting is 0.527, some 5.6 dB lower.
double LevelAt40Hz() { return LevelOf(SineWaveform(1000, 100, 40)); }

CommandList Joined(std::initializer_list<CommandList> parts) {
  CommandList all;
  for (const CommandList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// "FD5" for probe `number` and the twelve requests of the blocks after the first.
CommandList Transfer(int number) {
  CommandList commands = {"FD5," + std::to_string(number) + ",2"};
  commands.insert(commands.end(), 12, "NX5");
  return commands;
}

const CommandList kPrecheck = {"STR,1", "MDS,6", "MES", "STR,11", "MDS,6"};

class KroJeitaTest : public MeasuringKro {
 protected:
  // Probes 1 and 3 (output list "13", display probe 1) flickering at 20 and 40 Hz, in JEITA mode.
  void StartJeita(const char* firmware) {
    krosim::Config config = Probes("13", firmware);
    config.probes[0].waveform = SineWaveform(1000, 100, 20);
    config.probes[1].waveform = SineWaveform(1000, 100, 40);
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(std::move(config)));
    ASSERT_NO_FATAL_FAILURE(Mode(8));
  }

  void ExpectLevel(LONG number, double level) {
    EXPECT_EQ(Read(number, &IProbe::get_RJEITA), 0) << number;
    EXPECT_NEAR(Read(number, &IProbe::get_FlckrJEITA), level, 0.02) << number;
  }

  void ExpectFailed(LONG number, LONG code) {
    EXPECT_EQ(Read(number, &IProbe::get_RJEITA), code) << number;
    EXPECT_EQ(Read(number, &IProbe::get_FlckrJEITA), -999.0f) << number;
  }

  std::string DisplayProbe() {
    BSTR text = nullptr;
    EXPECT_EQ(kro->get_DisplayProbe(&text), S_OK);
    return TextOfBstr(text);
  }
};

TEST_P(KroJeitaTest, TheNewerFirmwarePrechecksThenTransfersEveryWaveformBeforeEvaluating) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  EXPECT_EQ(kro->Measure(0), S_OK);
  ExpectNothingReported();
  // Line 0 belongs to the last output position: probe 3's waveform comes first.
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}, Transfer(3), Transfer(1)}));
  ExpectLevel(1, kLevelAt20Hz);
  ExpectLevel(3, LevelAt40Hz());
  float level = 0;
  ASSERT_EQ(Probe(1)->GetSpectrum(20, &level), S_OK);
  EXPECT_NEAR(level, kLevelAt20Hz, 0.02);
  LONG mode = 0;
  ASSERT_EQ(kro->get_DisplayMode(&mode), S_OK);
  EXPECT_EQ(mode, 8);
  EXPECT_EQ(sim->state().display_mode, 6);
}

TEST_P(KroJeitaTest, TheOlderFirmwareReadsALinePerProbeWithoutAPrecheck) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kOlderFirmware));
  ASSERT_NO_FATAL_FAILURE(Listen());

  sim->fail_probe(1, "OK02");
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_EQ(Sent(), Joined({{"FGD,1"}, Transfer(3), Transfer(1)}));
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(Read(1, &IProbe::get_RJEITA), 2);
  EXPECT_NEAR(Read(1, &IProbe::get_FlckrJEITA), kLevelAt20Hz, 0.02);
  ExpectLevel(3, LevelAt40Hz());

  // An error line fails its probe, whose waveform is not fetched.
  sim->clear_commands();
  sim->fail_probe(3, "ER52");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({{"FGD,1"}, Transfer(1)}));
  ExpectFailed(3, 52);
  ExpectLevel(1, kLevelAt20Hz);

  // An abort code on line 0 fails both, and nothing is fetched.
  sim->clear_commands();
  sim->fail_probe(3, "ER10");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), CommandList{"FGD,1"});
  ExpectFailed(3, 10);
  ExpectFailed(1, 10);
}

struct SyncCase {
  const char* name;
  float sync;  // set before measuring
  CommandList precheck;
  float syncAfter;
};

TEST_P(KroJeitaTest, AnExternalSyncOrOneAbove130HzIsNtscForThePrecheckOnly) {
  const std::vector<SyncCase> cases = {
      {"EXT", 2.0f, {"STR,1", "SCS,0", "MDS,6", "MES", "STR,11", "MDS,6", "SCS,2"}, 2.0f},
      {"150 Hz", 150.0f, {"STR,1", "STR,2", "SCS,0", "MDS,6", "MES", "STR,11", "MDS,6", "SCS,150.0"}, 150.0f},
      {"130 Hz", 130.0f, {"STR,1", "STR,2", "MDS,6", "MES", "STR,11", "MDS,6"}, 130.0f},
      {"PAL", 1.0f, kPrecheck, 1.0f},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
    ASSERT_EQ(kro->put_SyncMode(c.sync), S_OK);
    sim->clear_commands();
    EXPECT_EQ(kro->Measure(0), S_OK);
    EXPECT_EQ(Sent(), Joined({c.precheck, {"FGD,1"}, Transfer(3), Transfer(1)}));
    float sync = 0;
    ASSERT_EQ(kro->get_SyncMode(&sync), S_OK);
    EXPECT_EQ(sync, c.syncAfter);
    ExpectLevel(1, kLevelAt20Hz);
  }
}

TEST_P(KroJeitaTest, AFailingDisplayProbeIsReplacedForTheMeasurementAndPutBack) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  ASSERT_EQ(DisplayProbe(), "P1");
  // The pre-check's line of probe 1, the display probe, reports it too dark.
  sim->fail_probe(1, "ER52");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"DPR,3", "FGD,1"}, Transfer(3), {"DPR,1"}}));
  ExpectFailed(1, 52);
  ExpectLevel(3, LevelAt40Hz());
  EXPECT_EQ(DisplayProbe(), "P1");
  EXPECT_EQ(sim->state().display_probe, 1);

  // When no probe passes, the display probe stays where it is.
  sim->clear_commands();
  sim->fail_probe(1, "ER52");
  sim->fail_probe(3, "ER52");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}}));
  ExpectFailed(1, 52);
  ExpectFailed(3, 52);

  // An abort code on the pre-check's line 0 gives every later line its code.
  sim->clear_commands();
  sim->fail_probe(3, "ER10");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}}));
  ExpectFailed(1, 10);
  ExpectFailed(3, 10);

  // A failing probe that is not the display probe leaves the display probe alone.
  sim->clear_commands();
  sim->fail_probe(3, "ER52");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}, Transfer(1)}));
  ExpectFailed(3, 52);
  ExpectLevel(1, kLevelAt20Hz);
}

TEST_P(KroJeitaTest, AnErrorReplyToTheMeasurementFailsEveryProbeAndPutsTheDisplayProbeBack) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  sim->fail_probe(1, "ER52");
  sim->fail_next("FGD", "ER20");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"DPR,3", "FGD,1", "DPR,1"}}));
  ExpectFailed(1, 20);
  ExpectFailed(3, 20);
  EXPECT_EQ(DisplayProbe(), "P1");
}

TEST_P(KroJeitaTest, PuttingTheDisplayProbeBackCanFailTheReceive) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  sim->fail_probe(1, "ER52");
  sim->fail_next("DPR", "OK00");
  sim->fail_next("DPR", "ER10");
  ASSERT_EQ(kro->StartMeasurement(10), S_OK);
  EXPECT_EQ(kro->ReceiveMeasurement(10), tintra::KroCodeResult(10));
  ExpectReported(400, 404);
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"DPR,3", "FGD,1"}, Transfer(3), {"DPR,1"}}));
  ExpectLevel(3, LevelAt40Hz());
  EXPECT_EQ(DisplayProbe(), "P3");
}

TEST_P(KroJeitaTest, AWaveformThatCannotBeEvaluatedFailsItsProbeOnly) {
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  // No zero-frequency component.
  sim->modify([](krosim::InstrumentState& s) { s.probes[2].waveform.assign(520, 0); });
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}, Transfer(3), Transfer(1)}));
  ExpectFailed(3, -99);
  ExpectLevel(1, kLevelAt20Hz);
}

TEST_P(KroJeitaTest, AShortWaveformBlockFailsItsProbeWithoutReadingPastIt) {
  struct ShortBlock {
    const char* name;
    std::string bytes;
  };
  const std::vector<ShortBlock> cases = {
      {"three samples", "OK00,01,1000,1000,1000\r"},
      {"39 samples", "OK00,01" + [] {
         std::string s;
         for (int i = 0; i < 39; ++i) s += ",1000";
         return s;
       }() + "\r"},
      {"an error reply", "ER10\r"},
      {"a sample that is no number", "OK00,01,1000,x" + std::string(38 * 5, ',') + "\r"},
  };
  for (const ShortBlock& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
    // The first "NX5" is probe 3's second block.
    sim->garbage_next("NX5", c.bytes);
    ExpectMeasurementFailed(kro->Measure(0));
    EXPECT_EQ(Sent(), Joined({kPrecheck, {"FGD,1"}, Transfer(3), Transfer(1)}));
    ExpectFailed(3, 99);
    ExpectLevel(1, kLevelAt20Hz);
  }
}

struct PrecheckFailure {
  const char* name;
  std::function<void(krosim::Simulator&)> fault;
  CommandList sent;
  LONG category, detail;
  LONG modeAfter;
};

TEST_P(KroJeitaTest, APrecheckThatFailsStopsTheStartWith404) {
  const std::vector<PrecheckFailure> cases = {
      {"STR,1 refused", [](auto& s) { s.fail_next("STR,1", "ER10"); }, {"STR,1"}, 400, 404, 8},
      {"mode 6 refused", [](auto& s) { s.fail_next("MDS", "ER10"); }, {"STR,1", "MDS,6"}, 400, 404, 8},
      {"STR,11 refused", [](auto& s) { s.fail_next("STR,11", "ER10"); }, {"STR,1", "MDS,6", "MES", "STR,11"},
       400, 404, 6},
      {"mode 8 refused",
       [](auto& s) {
         s.fail_next("MDS", "OK00");
         s.fail_next("MDS", "ER10");
       },
       kPrecheck, 400, 404, 6},
      {"replacing the display probe refused",
       [](auto& s) {
         s.fail_probe(1, "ER52");
         s.fail_next("DPR", "ER10");
       },
       Joined({kPrecheck, {"DPR,3"}}), 400, 404, 8},
  };
  for (const PrecheckFailure& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
    c.fault(*sim);
    EXPECT_TRUE(FAILED(kro->StartMeasurement(10)));
    ExpectReported(c.category, c.detail);
    EXPECT_EQ(Sent(), c.sent);
    LONG mode = 0;
    ASSERT_EQ(kro->get_DisplayMode(&mode), S_OK);
    EXPECT_EQ(mode, c.modeAfter);
  }
}

TEST_P(KroJeitaTest, PortFailuresOfThePrecheckAndTheTransfer) {
  // "STR,11" unanswered: the start fails with the port's code, reported as 400/404.
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  sim->disconnect_next("STR,11");
  const HRESULT hr = kro->StartMeasurement(10);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_GE(hr, -215);
  EXPECT_LE(hr, -201);
  ExpectReported(400, 404);
  LONG mode = 0;
  ASSERT_EQ(kro->get_DisplayMode(&mode), S_OK);
  EXPECT_EQ(mode, 6);

  // The link lost during a waveform: 200 with the port's code.
  ASSERT_NO_FATAL_FAILURE(StartJeita(kNewerFirmware));
  sim->disconnect_next("NX5");
  EXPECT_EQ(kro->Measure(0), E_FAIL);
  ExpectPortReported();
}

INSTANTIATE_TEST_SUITE_P(Links, KroJeitaTest, ::testing::Values(ModelLink::Serial, ModelLink::Usb), ModelLinkName);

}  // namespace
