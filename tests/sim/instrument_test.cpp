// The simulated instrument's command handlers, from tables of commands and replies.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "instrument.h"
#include "kro_sim.h"

namespace krosim {
namespace {

// Each digit in probes attaches the probe of that number. An empty output list leaves the choice
// to make_state, which takes probe 1 when 1 and 3 are attached. In the state, probe n sits at
// s.probes[n - 1], whichever others are attached.
InstrumentState instrument(const std::string& probes = "1", const std::string& output = "") {
  Config c;
  c.probes.clear();
  for (char d : probes) c.probes.push_back(default_probe(d - '0'));
  c.output_list = output;
  return make_state(c);
}

// Gives the reply as raw bytes, so the expected texts include each closing CR.
std::string run(InstrumentState& s, std::string_view command) {
  return handle_command(s, command).bytes;
}

// Replies are dropped, so a refused preparation command goes unnoticed here and shows up just as a
// wrong reply later in the test.
void run_all(InstrumentState& s, const std::vector<std::string>& commands) {
  for (const auto& c : commands) run(s, c);
}

// One row is one conversation: the commands in before run in order, then the reply to command is
// compared byte for byte.
struct Case {
  std::vector<std::string> before;  // commands sent first (replies not checked)
  std::string command;
  std::string reply;
};

// Each row gets a fresh instrument, so rows can't influence each other and may be reordered. The
// failure message names the last preparation command, not the whole list.
void check_cases(const std::vector<Case>& cases, const std::string& probes = "1") {
  for (const Case& c : cases) {
    InstrumentState s = instrument(probes);
    run_all(s, c.before);
    EXPECT_EQ(run(s, c.command), c.reply) << "command " << c.command << " after "
                                          << (c.before.empty() ? "" : c.before.back());
  }
}

// Probes 1 and 3 are attached, which is why STR,10 answers 13 while RPR,2 is refused. The error
// rows cover an unknown number, a missing or non-numeric argument, a lower-case command and an
// empty one.
TEST(InstrumentStatus, QueriesOfAFreshInstrument) {
  check_cases({
      {{}, "A", "ER10\r"},
      {{}, "STR,0", "OK00,0\r"},
      {{}, "STR,1", "OK00,0\r"},
      {{}, "STR,2", "OK00,60.0\r"},
      {{}, "STR,3", "OK00,00\r"},
      {{}, "STR,4", "OK00\r"},
      {{}, "STR,5", "OK00,5.0,5.0\r"},
      {{}, "STR,6", "OK00,1\r"},
      {{}, "STR,7", "OK00,2\r"},
      {{}, "STR,8", "OK00,1\r"},
      {{}, "STR,9", "OK00,1\r"},
      {{}, "STR,10", "OK00,13\r"},
      {{}, "STR,11", "OK00,1\r"},
      {{}, "STR,12", "OK00,1\r"},
      {{}, "STR,13", "OK00,0\r"},
      {{}, "STR,14", "OK00,0000\r"},
      {{}, "STR,15", "ER10\r"},
      {{}, "STR", "ER10\r"},
      {{}, "STR,x", "ER10\r"},
      {{}, "IDO", "OK00,Kro-B2,Ver.1.20\r"},
      {{}, "RPR,1", "OK00,20000001\r"},
      {{}, "RPR,3", "OK00,20000003\r"},
      {{}, "RPR,2", "ER10\r"},
      {{}, "IDP,1", "OK00,2100\r"},
      {{}, "IDP,6", "ER10\r"},
      {{}, "ido", "ER10\r"},
      {{}, "", "ER10\r"},
  }, "13");
}

// Most setters are checked through the STR query that reports them, and refusals sit just past a
// limit, such as SCS,200.1 beside the accepted 200.0. SCS takes either a mode number or a
// frequency: 59.9 makes STR,1 report mode 4. Some values come back in another form: OPR,31 is
// reported as 13, and "MCH, 5" as 05. An id may contain commas, so IDS must not split its
// argument.
TEST(InstrumentSettings, SettersChangeWhatTheQueriesReport) {
  check_cases({
      {{"COM,2"}, "COM,0", "OK00\r"},
      {{}, "COM,3", "ER10\r"},
      {{"SCS,59.9"}, "STR,1", "OK00,4\r"},
      {{"SCS,59.9"}, "STR,2", "OK00,59.9\r"},
      {{"SCS,200.0"}, "STR,2", "OK00,200.0\r"},
      {{"SCS,2"}, "STR,1", "OK00,2\r"},
      {{}, "SCS,39.9", "ER10\r"},
      {{}, "SCS,200.1", "ER10\r"},
      {{}, "SCS,4", "ER10\r"},
      {{"MDS,7"}, "STR,0", "OK00,7\r"},
      {{}, "MDS,8", "ER10\r"},
      {{"SNF,0"}, "STR,8", "OK00,0\r"},
      {{}, "SNF,2", "ER10\r"},
      {{"FSC,0"}, "STR,7", "OK00,0\r"},
      {{}, "FSC,3", "ER10\r"},
      {{"LUS,0"}, "STR,6", "OK00,0\r"},
      {{}, "LUS,2", "ER10\r"},
      {{"DPR,3"}, "STR,11", "OK00,3\r"},
      {{}, "DPR,2", "ER10\r"},
      {{"OPR,31"}, "STR,12", "OK00,13\r"},
      {{"OPR,"}, "STR,12", "OK00\r"},
      {{}, "OPR,12", "ER10\r"},
      {{"MCH, 5"}, "STR,3", "OK00,05\r"},
      {{"MCH,42"}, "STR,3", "OK00,42\r"},
      {{}, "MCH,-1", "ER10\r"},
      {{}, "MCH,100", "ER10\r"},
      {{"MCH,07", "IDS,AB CD"}, "STR,4", "OK00,AB CD\r"},
      {{"IDS,A,B_C"}, "STR,4", "OK00,A,B_C\r"},
      {{}, "IDS,ABCDEFGHIJK", "ER10\r"},
      {{"MSS,2"}, "STR,9", "OK00,2\r"},
      {{}, "MSS,3", "ER10\r"},
      {{}, "INI", "OK00\r"},
  }, "13");
}

// The model is changed after the state was made, so the handler has to look at it when the command
// arrives.
TEST(InstrumentSettings, CalibrationStandardOnlyOnModelsThatHaveIt) {
  for (const auto& [model, reply] : std::vector<std::pair<std::string, std::string>>{
           {"Kro-B2", "OK00\r"}, {"Kro-B2S", "OK00\r"}, {"Kro-C3", "OK00\r"},
           {"Kro-A1", "ER10\r"}, {"Other", "ER10\r"}}) {
    InstrumentState s = instrument();
    s.model = model;
    EXPECT_EQ(run(s, "MSS,2"), reply) << model;
  }
}

// ARS takes two values in the ordinary modes and one in mode 6, and the wrong count is ER10 while
// a value out of range is ER04. The two sets are kept apart: 20.0 set in mode 6 leaves 5.0,5.0 in
// place when mode 0 returns. The form changes with the size, as 20.0 is reported as 20 but 5.0 as
// 5.0.
TEST(InstrumentRanges, OrdinaryAndFmaRangesFollowTheDisplayMode) {
  check_cases({
      {{"ARS,12.3, 12"}, "STR,5", "OK00,12.3,12\r"},
      {{"ARS,0.1,9.9"}, "STR,5", "OK00,0.1,9.9\r"},
      {{"ARS,99.0, 99"}, "STR,5", "OK00,99.0,99\r"},
      {{"MDS,6", "ARS,20.0"}, "STR,5", "OK00,20\r"},
      {{"MDS,6", "ARS,5.0"}, "STR,5", "OK00,5.0\r"},
      {{"MDS,6", "ARS,20.0", "MDS,0"}, "STR,5", "OK00,5.0,5.0\r"},
      {{}, "ARS,0.05,50", "ER04\r"},
      {{}, "ARS,10,99.5", "ER04\r"},
      {{}, "ARS,5.0", "ER10\r"},
      {{"MDS,6"}, "ARS,5.0,5.0", "ER10\r"},
      {{}, "ARS,a,b", "ER10\r"},
  });
}

// Output list 135 gives the lines of probes 5, 3 and 1. Distinct values per probe make swapped
// lines or columns visible.
TEST(InstrumentMeasurement, LinesComeInReverseOrderOfTheOutputList) {
  InstrumentState s = instrument("135", "135");
  s.probes[0].X = 1; s.probes[0].Y = 2; s.probes[0].Z = 3;
  s.probes[2].X = 4; s.probes[2].Y = 5; s.probes[2].Z = 6;
  s.probes[4].X = 7.5; s.probes[4].Y = 8.25; s.probes[4].Z = 0.125;
  EXPECT_EQ(run(s, "XYZ"),
            "OK00,5,7.5000,8.2500,0.1250\rOK00,3,4.0000,5.0000,6.0000\rOK00,1,1.0000,2.0000,3.0000\r");
}

// The values 10, 20 and 30 must come out as 10, 30, 20, so a handler that wrote them in the order
// R, G, B would fail.
TEST(InstrumentMeasurement, AnalyserLinesCarryRedBlueGreen) {
  InstrumentState s = instrument();
  s.probes[0].R = 10; s.probes[0].G = 20; s.probes[0].B = 30;
  run(s, "MDS,3");
  EXPECT_EQ(run(s, "MES"), "OK00,1,10.00,30.00,20.00\r");
}

TEST(InstrumentMeasurement, ColourModesShowTheirDisplayValues) {
  InstrumentState s = instrument();
  s.probes[0].X = 95.047; s.probes[0].Y = 100.0; s.probes[0].Z = 108.883;  // D65 white
  struct ModeCase { std::string mode; std::string reply; };
  for (const ModeCase& c : std::vector<ModeCase>{
           {"MDS,0", "OK00,1,100.0000,0.3127,0.3290\r"},
           {"MDS,5", "OK00,1,100.0000,0.1978,0.4683\r"},
           {"MDS,7", "OK00,1,95.0470,100.0000,108.8830\r"}}) {
    run(s, c.mode);
    EXPECT_EQ(run(s, "MES"), c.reply) << c.mode;
  }
  run(s, "MDS,1");
  const std::string tduv = run(s, "MES");
  // About 6504 K and duv +0.0032 for D65.
  ASSERT_EQ(tduv.substr(0, 16), "OK00,1,100.0000,");
  // The checked prefix is 16 characters long, so the four-digit temperature starts at 16 and the
  // comma before duv stands at 20. The temperature may be off by 10 K, and duv is compared to
  // three decimals.
  const int T = std::stoi(tduv.substr(16, 4));
  EXPECT_NEAR(T, 6504, 10);
  EXPECT_EQ(tduv.substr(20, 6), ",0.003");
}

// With LUS,0 the three values are scaled alike, by 0.2919, so 100 becomes 29.19.
TEST(InstrumentMeasurement, TristimulusValuesFollowTheBrightnessUnit) {
  InstrumentState s = instrument();
  s.probes[0].X = 100; s.probes[0].Y = 100; s.probes[0].Z = 100;
  run(s, "LUS,0");
  EXPECT_EQ(run(s, "XYZ"), "OK00,1,29.1900,29.1900,29.1900\r");
}

// Two probes are in the output list, so a reply has two lines, probe 3 first. A refused command
// answers a single ER10, while a sync problem marks both lines and a fault of one probe marks just
// its own.
TEST(InstrumentMeasurement, RefusalsAndTheInstrumentsOwnErrors) {
  struct MeasureCase {
    std::vector<std::string> before;
    std::function<void(InstrumentState&)> setup;
    std::string command;
    std::string reply;
  };
  // In mode 6 a sync of 130.0 still measures and 150.0 does not. An ER line carries no values,
  // whereas OK02 still delivers them with the request for zero calibration.
  const std::vector<MeasureCase> cases = {
      {{"MDS,2"}, nullptr, "XYZ", "ER10\r"},
      {{"MDS,6"}, nullptr, "XYZ", "ER10\r"},
      {{"OPR,"}, nullptr, "XYZ", "ER10\r"},
      {{"MDS,6", "SCS,150.0"}, nullptr, "MES", "ER51\rER51\r"},
      {{"MDS,6", "SCS,130.0"}, nullptr, "MES", "OK00,3,7.0\rOK00,1,5.0\r"},
      {{"MDS,6"}, [](InstrumentState& s) { s.probes[2].Y = 0.05; }, "MES", "ER52\rOK00,1,5.0\r"},
      {{"MDS,6"}, [](InstrumentState& s) { s.probes[0].fma = 100; }, "MES", "OK00,3,7.0\rER50\r"},
      {{"SCS,2"}, [](InstrumentState& s) { s.ext_sync_present = false; }, "XYZ", "ER20\rER20\r"},
      {{}, [](InstrumentState& s) { s.probes[0].Y = 1e12; }, "XYZ",
       "OK00,3,96.9510,102.0000,109.9672\rER22\r"},
      {{}, [](InstrumentState& s) { s.probes[0].needs_zero_cal = true; }, "XYZ",
       "OK00,3,96.9510,102.0000,109.9672\rOK02,1,95.0500,100.0000,108.9000\r"},
  };
  for (const MeasureCase& c : cases) {
    InstrumentState s = instrument("13", "13");
    // Rows with nullptr hold an empty function, which must be tested first because calling it
    // would throw. The setup runs before the commands, so they already meet the altered probe.
    if (c.setup) c.setup(s);
    run_all(s, c.before);
    EXPECT_EQ(run(s, c.command), c.reply) << c.command << " after " << c.before.size();
  }
}

// Just the first four characters are compared, since the measured values follow the code.
TEST(InstrumentMeasurement, ZeroCalibrationClearsTheRequest) {
  InstrumentState s = instrument();
  s.probes[0].needs_zero_cal = true;
  EXPECT_EQ(run(s, "XYZ").substr(0, 4), "OK02");
  EXPECT_EQ(run(s, "ZRC"), "OK00\r");
  EXPECT_EQ(run(s, "XYZ").substr(0, 4), "OK00");
}

// A forced code with count 1 is spent by one measurement, while count -1 still holds after three.
// The forced ER22 replaces the values of the line, but the forced OK02 leaves them in it.
TEST(InstrumentMeasurement, InjectedProbeCodesMarkOnlyThatProbesLines) {
  InstrumentState s = instrument("13", "13");
  s.probes[2].forced_code = "ER22";
  s.probes[2].forced_count = 1;
  EXPECT_EQ(run(s, "XYZ"), "ER22\rOK00,1,95.0500,100.0000,108.9000\r");
  EXPECT_EQ(run(s, "XYZ").substr(0, 4), "OK00") << "used up after one measurement";
  s.probes[0].forced_code = "OK02";
  s.probes[0].forced_count = -1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run(s, "XYZ"), "OK00,3,96.9510,102.0000,109.9672\rOK02,1,95.0500,100.0000,108.9000\r");
  }
}

TEST(InstrumentFlicker, WaveformTransferDeliversTheProbesSamples) {
  InstrumentState s = instrument("12", "12");
  // 7 and 5000 share no factor, so no value repeats within 5000 samples, and a lost, doubled or
  // swapped sample can't go unnoticed.
  for (std::size_t i = 0; i < kWaveSamples; ++i) s.probes[1].waveform[i] = static_cast<int>(i * 7 % 5000);
  EXPECT_EQ(run(s, "FGD,1"), "ER10\r") << "flicker needs the FMA display mode";
  EXPECT_EQ(run(s, "FD5,2,2"), "ER10\r") << "no waveform taken yet";
  run(s, "MDS,6");
  run(s, "SCS,150.0");  // the waveform needs no FMA-range sync
  EXPECT_EQ(run(s, "FGD,1"), "OK00\r");
  std::vector<int> samples;
  // FD5 delivers block 0 and each NX5 the next one, so the order of the calls is part of the
  // protocol. The blocks are joined and compared with the waveform as a whole.
  for (int b = 0; b < kWaveBlocks; ++b) {
    const std::string block = run(s, b == 0 ? "FD5,2,2" : "NX5");
    ASSERT_LE(block.size(), 247u);
    // Block numbers have two digits: block 3 starts with "OK00,03,".
    const std::string head = "OK00," + std::string(b < 10 ? "0" : "") + std::to_string(b) + ",";
    ASSERT_EQ(block.substr(0, head.size()), head) << b;
    std::size_t at = head.size();
    // A sample ends at a comma or at the closing CR. After the CR, at equals the block size and
    // the loop stops.
    while (at < block.size()) {
      std::size_t end = block.find_first_of(",\r", at);
      samples.push_back(std::stoi(block.substr(at, end - at)));
      at = end + 1;
    }
  }
  ASSERT_EQ(samples.size(), kWaveSamples);
  EXPECT_EQ(samples, s.probes[1].waveform);
  EXPECT_EQ(run(s, "NX5"), "ER10\r") << "13 blocks only";
  EXPECT_EQ(run(s, "FD5,3,2"), "ER10\r") << "probe 3 is not an output probe";
}

// With this version FGD answers one line for each output probe instead of a single OK00, and a
// weak probe spoils just its own line. The last check follows FGD calls that had succeeded, so a
// failed one must also withdraw the waveform taken before.
TEST(InstrumentFlicker, OlderFirmwareAnswersOneLinePerProbe) {
  InstrumentState s = instrument("12", "12");
  s.version = "V1.0";
  run(s, "MDS,6");
  EXPECT_EQ(run(s, "FGD,1"), "OK00,2\rOK00,1\r");
  s.probes[1].Y = 0.05;
  EXPECT_EQ(run(s, "FGD,1"), "ER52\rOK00,1\r");
  s.ext_sync_present = false;
  run(s, "SCS,2");
  EXPECT_EQ(run(s, "FGD,1"), "ER20\rER20\r");
  EXPECT_EQ(run(s, "FD5,1,2"), "ER10\r") << "a failed flicker measurement has no waveform";
}

// A modulation of 5 percent is the distance from lowest to highest sample relative to the mean: 5
// percent of 2000 is 200, so the samples run from 1900 to 2100. The tolerance of 1 allows for
// rounding and for peaks that fall between two samples.
TEST(InstrumentFlicker, GeneratedWaveformHasTheFmaModulation) {
  const std::vector<int> w = make_waveform(2000, 5.0, 30.0);
  ASSERT_EQ(w.size(), kWaveSamples);
  const auto [lo, hi] = std::minmax_element(w.begin(), w.begin() + 512);
  EXPECT_NEAR(*hi, 2100, 1);
  EXPECT_NEAR(*lo, 1900, 1);
}

// STR,13 tells whether a calibration is open and STR,14 which primaries are in: after RED and GRN
// it reads 0110. ETR is refused until the fourth primary has arrived and then clears both. CAL,0
// drops what was collected, and ETR with no calibration open is accepted.
TEST(InstrumentCalibration, AnalyserCalibrationNeedsAllFourPrimaries) {
  check_cases({
      {{}, "CAL,1", "ER10\r"},
      {{"MDS,3"}, "CAL,1", "OK00\r"},
      {{}, "RED", "ER10\r"},
      {{"MDS,2", "CAL,1", "RED", "GRN"}, "STR,14", "OK00,0110\r"},
      {{"MDS,2", "CAL,1", "RED", "GRN", "BLU"}, "ETR", "ER10\r"},
      {{"MDS,2", "CAL,1", "RED", "GRN", "BLU", "WHT"}, "ETR", "OK00\r"},
      {{"MDS,2", "CAL,1", "RED", "GRN", "BLU", "WHT", "ETR"}, "STR,14", "OK00,0000\r"},
      {{"MDS,2", "CAL,1", "RED", "GRN", "BLU", "WHT", "ETR"}, "STR,13", "OK00,0\r"},
      {{"MDS,2", "CAL,1", "WHT", "CAL,0"}, "STR,14", "OK00,0000\r"},
      {{"MDS,2", "CAL,1"}, "STR,13", "OK00,1\r"},
      {{}, "ETR", "OK00\r"},
  });
}

// Two kinds of refusal are told apart. ER10 stands for a command that is incomplete or comes at
// the wrong time; ER03 for targets that can't be real, such as x + y = 0.7 + 0.33 = 1.03 or a
// luminance of 0. Targets take effect at ETR, and UCS,0 before it leaves the channel empty.
// Outside a calibration UWT stores at once and fills one of the two serial number fields. TDR
// gives the chromaticity without its decimal point, 0.3000 as 3000.
TEST(InstrumentCalibration, UserCalibrationStoresTheReferenceOfTheChannel) {
  check_cases({
      {{}, "UCS,1", "ER10\r"},                       // channel 0
      {{"MCH,05", "MDS,2"}, "UCS,1", "ER10\r"},      // not an Lvxy display mode
      {{"MCH,05"}, "UCS,1", "OK00\r"},
      {{"MCH,05"}, "URD,0.6400,0.3300,20.00", "ER10\r"},  // outside the calibration only white
      {{"MCH,05", "UCS,1"}, "UWT,0.7000,0.3300,100.0", "ER03\r"},
      {{"MCH,05", "UCS,1"}, "UWT,0.3127,0.3290,0", "ER03\r"},
      {{"MCH,05", "UCS,1"}, "UWT,0.3127,0.3290", "ER10\r"},
      {{"MCH,05", "UCS,1"}, "ETR", "ER10\r"},        // no white target yet
      {{"MCH,05", "UCS,1", "URD,0.6400,0.3300,20.00"}, "ETR", "ER10\r"},
      {{"MCH,05", "UCS,1", "UWT,0.3127,0.3290,.5000"}, "ETR", "OK00\r"},
      {{"MCH,05", "UCS,1", "UWT,0.3000,0.3100,120.0", "ETR"}, "TDR,5",
       "OK00,1,05,20000001,20000001,3000,3100,120.00\r"},
      {{"MCH,05", "UCS,1", "UWT,0.3000,0.3100,120.0", "ETR"}, "STR,9", "OK00,1\r"},
      {{"MCH,05", "UCS,1", "UWT,0.3000,0.3100,120.0", "UCS,0"}, "ETR", "OK00\r"},
      {{"MCH,05", "UCS,1", "UWT,0.3000,0.3100,120.0", "UCS,0", "ETR"}, "TDR,5",
       "OK00,1,05,0,0,0,0,0.00\r"},
      {{"MCH,06", "UWT,0.2800,0.2900,50.00"}, "TDR,6", "OK00,1,06,0,20000001,2800,2900,50.00\r"},
      {{}, "TDR,0", "OK00,1,00,20000001,20000001,3127,3290,100.00\r"},
      {{}, "TDR,100", "ER10\r"},
  });
}

// Both probes are attached and measured, but TDR reports the record of the one chosen by DPR, seen
// in the serial number 20000003.
TEST(InstrumentCalibration, MemoryStatusIsThatOfTheDisplayProbe) {
  InstrumentState s = instrument("13", "13");
  run_all(s, {"MCH,09", "UCS,1", "UWT,0.3000,0.3100,120.0", "ETR", "DPR,3"});
  EXPECT_EQ(run(s, "TDR,9"), "OK00,3,09,20000003,20000003,3000,3100,120.00\r");
  EXPECT_EQ(run(s, "TDR,0"), "OK00,3,00,20000003,20000003,3127,3290,100.00\r");
}

// Cuts off the five characters "OK00," in front and the CR behind, six in total. A reply of six
// characters or fewer has no data and gives an empty string.
std::string data_of(InstrumentState& s, const std::string& command) {
  const std::string r = run(s, command);
  EXPECT_EQ(r.substr(0, 5), "OK00,") << command;
  return r.size() > 6 ? r.substr(5, r.size() - 6) : std::string();
}

// Sends the 241 characters as four pieces of 50 and one of 41, numbered from 1. They are just
// collected here; a CDW must follow to store them.
void write_pieces(InstrumentState& s, const std::string& data) {
  for (int i = 0; i < 5; ++i) {
    const std::string piece = data.substr(50 * i, i == 4 ? 41 : 50);
    EXPECT_EQ(run(s, "CDG," + std::to_string(i + 1) + "," + piece), "OK00\r") << i;
  }
}

// The kind code takes positions 237 and 238 of the 241, directly before the two characters of the
// check sum, which keep their old value.
std::string with_kind(std::string data, const std::string& kind) {
  data.replace(data.size() - 4, 2, kind);
  return data;
}

TEST(InstrumentCalData, ReadWriteRoundTrip) {
  InstrumentState s = instrument();
  const std::string three = data_of(s, "CDR,03,1");
  ASSERT_EQ(three.size(), kCalDataLength);
  EXPECT_EQ(three.find_first_of(" ,;[]_\r"), std::string::npos);
  // The channels must differ before the copy, or reading channel 5 back afterwards would prove
  // nothing.
  EXPECT_NE(three, data_of(s, "CDR,05,1"));
  write_pieces(s, three);
  EXPECT_EQ(run(s, "CDW,05,1"), "OK00\r");
  EXPECT_EQ(data_of(s, "CDR,05,1"), three);
  EXPECT_EQ(run(s, "CDR,05,2"), "ER10\r") << "probe 2 not attached";
  EXPECT_EQ(run(s, "CDR,5"), "ER10\r");
}

// Whether a kind code is accepted depends on the model and the channel: 0A is refused on channel
// 00 but stored on 01, and 5C is stored by Kro-C3 but not by Kro-B2.
TEST(InstrumentCalData, WritesAreCheckedForCompletenessAndKind) {
  struct KindCase { std::string model; std::string kind; std::string channel; std::string reply; };
  for (const KindCase& c : std::vector<KindCase>{
           {"Kro-B2", "00", "00", "OK00\r"},
           {"Kro-B2", "02", "00", "OK00\r"},
           {"Kro-B2", "0A", "00", "ER03\r"},
           {"Kro-B2", "0A", "01", "OK00\r"},
           {"Kro-B2", "5C", "01", "ER03\r"},
           {"Kro-C3", "5C", "01", "OK00\r"},
           {"Kro-C3", "61", "01", "OK00\r"},
           {"Kro-B2", "ZZ", "01", "ER03\r"}}) {
    InstrumentState s = instrument();
    s.model = c.model;
    const std::string data = with_kind(data_of(s, "CDR,01,1"), c.kind);
    write_pieces(s, data);
    EXPECT_EQ(run(s, "CDW," + c.channel + ",1"), c.reply) << c.model << " " << c.kind;
  }
  InstrumentState s = instrument();
  const std::string data = data_of(s, "CDR,01,1");
  // Sends pieces 1 to 4, so the CDW below finds the set incomplete.
  for (int i = 0; i < 4; ++i) run(s, "CDG," + std::to_string(i + 1) + "," + data.substr(50 * i, 50));
  EXPECT_EQ(run(s, "CDW,01,1"), "ER03\r") << "piece 5 missing";
  write_pieces(s, data);
  EXPECT_EQ(run(s, "CDW,01,1"), "OK00\r");
  EXPECT_EQ(run(s, "CDW,01,1"), "ER03\r") << "pieces are used up by a write";
  // 42 characters are one more than the last piece may have; an unknown piece number and an empty
  // piece are refused too.
  EXPECT_EQ(run(s, "CDG,5," + std::string(42, 'A')), "ER10\r");
  EXPECT_EQ(run(s, "CDG,6,AAAA"), "ER10\r");
  EXPECT_EQ(run(s, "CDG,1,"), "ER10\r");
}

TEST(InstrumentCalData, KindCodeAndCheckSumAtTheEnd) {
  const std::string d = make_cal_data("20000001", 7, 2, "0A");
  ASSERT_EQ(d.size(), kCalDataLength);
  EXPECT_EQ(d.substr(237, 2), "0A");
  unsigned sum = 0;
  // The check sum is the sum of the first 239 characters, kind code included, of which the lowest
  // eight bits are written as two upper-case hex digits. A sum of 0x3A7F would end the data in
  // "7F".
  for (std::size_t i = 0; i < 239; ++i) sum += static_cast<unsigned char>(d[i]);
  static const char* hex = "0123456789ABCDEF";
  EXPECT_EQ(d[239], hex[(sum >> 4) & 0xF]);
  EXPECT_EQ(d[240], hex[sum & 0xF]);
}

// Worst-case replies stay within the byte counts the host passes for them.
TEST(InstrumentReplySizes, EveryReplyFitsItsByteCount) {
  InstrumentState s = instrument("12345", "12345");
  // Fills each probe with values that print wide, including a negative one because the sign takes
  // a character of its own.
  for (ProbeState& p : s.probes) {
    p.X = -1234.5678; p.Y = 99999.9; p.Z = 123456.78;
    p.R = 999.99; p.G = 999.99; p.B = 999.99;
    p.fma = 99.9;
    for (int& v : p.waveform) v = 9999;
  }
  // Settings are made as long as the checks in the other tests allow: a two-digit channel, an id
  // of ten letters and the highest sync. That sync of 200.0 is too high for mode 6, so the
  // measuring rows below first send SCS,60.0.
  run_all(s, {"SCS,200.0", "MCH,99", "IDS,ABCDEFGHIJ", "ARS,99.0, 99", "DPR,5"});
  for (auto& c : s.channels) {
    for (auto& m : c.status) {
      m = {99999999, 99999999, 0.9999, 0.9999, 99999.99, 2};
    }
  }
  struct Size { std::vector<std::string> before; std::string command; std::size_t limit; };
  const std::vector<Size> sizes = {
      {{}, "STR,0", 7}, {{}, "STR,1", 7}, {{}, "STR,2", 11}, {{}, "STR,3", 8},
      {{}, "STR,4", 20}, {{}, "STR,5", 13}, {{}, "STR,6", 7}, {{}, "STR,7", 7}, {{}, "STR,8", 7},
      {{}, "STR,9", 7}, {{}, "STR,10", 11}, {{}, "STR,11", 7}, {{}, "STR,12", 11},
      {{}, "STR,13", 7}, {{}, "STR,14", 13}, {{}, "RPR,5", 14}, {{}, "IDP,5", 20},
      {{}, "TDR,99", 49}, {{}, "XYZ", 38 * 5}, {{"MDS,2"}, "MES", 38 * 5},
      {{"MDS,0"}, "MES", 38 * 5}, {{"MDS,1"}, "MES", 38 * 5}, {{"MDS,5"}, "MES", 38 * 5},
      {{"SCS,60.0", "MDS,6"}, "MES", 14 * 5}, {{"MDS,6"}, "STR,5", 9},
      {{"SCS,60.0", "MDS,6"}, "FGD,1", 5}, {{"SCS,60.0", "MDS,6", "FGD,1"}, "FD5,5,2", 247},
      {{"SCS,60.0", "MDS,6", "FGD,1", "FD5,5,2"}, "NX5", 247},
      {{}, "CDR,99,5", 250},  // one USB transfer; see the README on its byte count
      {{}, "IDO", 100},
  };
  for (const Size& c : sizes) {
    // Works on a copy, so the modes and sync set for one row don't reach the next.
    InstrumentState t = s;
    run_all(t, c.before);
    const std::string r = run(t, c.command);
    // An error reply is short and would pass any limit, so the row counts just when the command
    // succeeded.
    EXPECT_EQ(r.substr(0, 2), "OK") << c.command << ": " << r;
    EXPECT_LE(r.size(), c.limit) << c.command << ": " << r;
    EXPECT_EQ(r.back(), '\r') << c.command;
  }
  InstrumentState old = s;
  old.version = "V1.0";
  run_all(old, {"SCS,60.0", "MDS,6"});
  EXPECT_LE(run(old, "FGD,1").size(), 8u * 5);
}

// Replies are the same whatever locale the host process has set.
struct CommaDecimal : std::numpunct<char> {
  // Makes C++ streams that use the global locale print 1.5 as "1,5", which would add a separator
  // to a comma-separated reply.
  char do_decimal_point() const override { return ','; }
};

TEST(InstrumentLocale, NumbersDoNotFollowTheProcessLocale) {
  InstrumentState s = instrument();
  s.probes[0].X = 1.5; s.probes[0].Y = 2.25; s.probes[0].Z = 0.125;
  // The locale takes ownership of the facet, so nothing deletes it here. The combined locale has
  // no name and doesn't change the C library's setting, which is why setlocale is called as well.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const char* c_locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string xyz = run(s, "XYZ");
  // The comma operator runs SCS first, drops its reply and keeps that of STR,2.
  const std::string sync = (run(s, "SCS,59.9"), run(s, "STR,2"));
  // Both locales are put back before the checks, so a failed one can't leave the comma to later
  // tests. The pointer from setlocale is later tested for null and never read, as its text may be
  // gone after this call.
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  EXPECT_EQ(xyz, "OK00,1,1.5000,2.2500,0.1250\r");
  EXPECT_EQ(sync, "OK00,59.9\r");
  if (!c_locale) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; only the C++ locale was set";
}

// A probe number of 6, no probes, and an output list naming a probe that isn't attached must each
// throw. With the list left empty, the attached probe 2 becomes both the output and the display
// probe.
TEST(InstrumentSetup, ConfigurationIsChecked) {
  Config c;
  c.probes = {default_probe(6)};
  EXPECT_THROW(make_state(c), std::invalid_argument);
  c.probes.clear();
  EXPECT_THROW(make_state(c), std::invalid_argument);
  c.probes = {default_probe(2)};
  c.output_list = "1";
  EXPECT_THROW(make_state(c), std::invalid_argument);
  c.output_list = "";
  const InstrumentState s = make_state(c);
  EXPECT_EQ(s.output_list, "2");
  EXPECT_EQ(s.display_probe, 2);
}

}  // namespace
}  // namespace krosim
