// Calibration end to end: the analyser and Lvxy calibrations from their mode to Enter with the
// memory status read again afterwards, every refused precondition sending nothing, the
// luminance text by probe type, the calibration standard by model, the power-on status.
#include <cmath>
#include <functional>
#include <limits>

#include "connected_kro.h"

namespace {

using CommandList = std::vector<std::string>;

// As decimal numbers the low words are the details expected in the reports: 0x19D is 413, 0x1A7 is
// 423, 0x1AC is 428. The Refusal and StandardCase tables list both for each case, and the two must
// stay in step.
constexpr HRESULT kCannotExecuteNow = static_cast<HRESULT>(0x80040191);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80040192);
constexpr HRESULT kProbeNotConnected = static_cast<HRESULT>(0x8004019C);
constexpr HRESULT kInvalidXy = static_cast<HRESULT>(0x8004019D);
constexpr HRESULT kInvalidLv = static_cast<HRESULT>(0x8004019E);
constexpr HRESULT kInvalidColour = static_cast<HRESULT>(0x8004019F);
constexpr HRESULT kTooLow = static_cast<HRESULT>(0x800401A7);
constexpr HRESULT kTooHigh = static_cast<HRESULT>(0x800401A8);
constexpr HRESULT kCannotCalChannel0 = static_cast<HRESULT>(0x800401AC);

// Lets an expectation be written as a short list of commands followed by a status read, compared
// as one ordered whole.
CommandList Joined(CommandList first, const CommandList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Each test first calls ConnectInMode, then drives the instrument object and compares the commands
// sent, the object's own status and the simulator's state.
class KroCalibration : public KroTest {
 protected:
  // Connects probes 1 and 3 on channel 5 in display mode `mode`, after `change` to the
  // instrument's state; the commands are forgotten.
  void ConnectInMode(int mode, krosim::Config config = TwoProbes(),
                     const std::function<void(krosim::InstrumentState&)>& change = nullptr) {
    // The object is released before its simulator, so a test may call this repeatedly and start
    // from a fresh connection each time.
    kro.Reset();
    sim.reset();
    config.display_mode = mode;
    const LONG port = StartSim(std::move(config));
    // Runs after the simulator has started but before Connect, so the object finds the changed
    // state when it reads the instrument.
    if (change) sim->modify(change);
    // A failed ASSERT leaves only this function, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(Connect(port), S_OK);
    sim->clear_commands();
  }

  tintra::ComPtr<IMemory> Memory() {
    tintra::ComPtr<IMemory> memory;
    // ASSERT macros need a function that returns void, so this only records the failure and the
    // caller gets an empty pointer.
    EXPECT_EQ(kro->get_Memory(&memory), S_OK);
    return memory;
  }

  // Returns the first of the three values GetMemoryStatus gives and drops the other two. It is 0
  // for a probe not calibrated on the current channel.
  LONG CalProbeSNO(LONG probe) {
    LONG cal = 0, ref = 0, mode = 0;
    EXPECT_EQ(Memory()->GetMemoryStatus(probe, &cal, &ref, &mode), S_OK);
    return cal;
  }
};

TEST_P(KroCalibration, AnAnalyserCalibrationFromItsModeToEnter) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(3));
  ASSERT_EQ(CalProbeSNO(1), 0);  // channel 5 is not calibrated yet

  ASSERT_EQ(kro->SetAnalyzerCalMode(), S_OK);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalMode, 1);
  // Colours 0 to 3 are sent as RED, GRN, BLU and WHT, in the order of the calls.
  for (LONG colour = 0; colour < 4; ++colour) ASSERT_EQ(kro->SetAnalyzerCalData(colour), S_OK);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{1, 1, 1, 1}));
  // The display mode cannot change while the calibration runs.
  EXPECT_EQ(kro->put_DisplayMode(2), kCannotExecuteNow);
  ExpectReported(400, 401);
  ASSERT_EQ(kro->Enter(), S_OK);
  ExpectNothingReported();

  // No MDS appears in the list, so the refused change of display mode never reached the
  // instrument. The status is read only after ETR was accepted.
  EXPECT_EQ(Sent(), Joined({"CAL,1", "RED", "GRN", "BLU", "WHT", "ETR"}, StatusRead("5", "13", 3)));
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalMode, 0);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{0, 0, 0, 0}));
  // The status read again shows the new calibration.
  EXPECT_EQ(CalProbeSNO(1), 20000001);
  // One Enter calibrates both connected probes, not just the display probe.
  EXPECT_EQ(CalProbeSNO(3), 20000003);
  EXPECT_EQ(sim->state().channels[5].status[0].cal_mode, 2);
  sim->clear_commands();
  // Accepted again because Enter ended the calibration mode; the same call was refused before it.
  EXPECT_EQ(kro->put_DisplayMode(2), S_OK);
  EXPECT_EQ(Sent(), (CommandList{"MDS,2"}));
}

TEST_P(KroCalibration, AnLvxyCalibrationFromItsModeToEnter) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  ASSERT_EQ(kro->SetLvxyCalMode(), S_OK);
  // Before each target the object asks for the display probe's type with IDP, because the form of
  // the luminance text depends on it. Inside the mode no target causes a status read; a single one
  // follows Enter.
  ASSERT_EQ(kro->SetLvxyCalData(0, 0.64f, 0.33f, 20.0f), S_OK);
  ASSERT_EQ(kro->SetLvxyCalData(1, 0.30f, 0.60f, 70.5f), S_OK);
  ASSERT_EQ(kro->SetLvxyCalData(2, 0.15f, 0.06f, 7.25f), S_OK);
  EXPECT_EQ(kro->put_DisplayMode(1), kCannotExecuteNow);
  ExpectReported(400, 401);
  // Not without the white target.
  EXPECT_EQ(kro->Enter(), kCannotExecuteNow);
  ExpectReported(400, 401);
  ASSERT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 100.0f), S_OK);
  ASSERT_EQ(kro->Enter(), S_OK);
  ExpectNothingReported();

  // Neither the refused display mode nor the first, refused Enter left a command in the list. x
  // and y are written with four decimals, and the luminance with fewer as it grows: 7.25, 20.00,
  // 100.0.
  EXPECT_EQ(Sent(), Joined({"UCS,1", "IDP,1", "URD,0.6400,0.3300,20.00", "IDP,1", "UGR,0.3000,0.6000,70.50", "IDP,1",
                            "UBL,0.1500,0.0600,7.25", "IDP,1", "UWT,0.3127,0.3290,100.0", "ETR"},
                           StatusRead("5", "13")));
  float x = 0, y = 0, lv = 0;
  // Of the four targets, the white one becomes the reference colour.
  ASSERT_EQ(Memory()->GetReferenceColor(OwnedBstr(u"P1"), &x, &y, &lv), S_OK);
  EXPECT_FLOAT_EQ(x, 0.3127f);
  EXPECT_FLOAT_EQ(y, 0.329f);
  EXPECT_FLOAT_EQ(lv, 100.0f);
  EXPECT_EQ(CalProbeSNO(3), 20000003);
  // Both modes are off: the display mode may change again, and only white goes outside the mode.
  sim->clear_commands();
  EXPECT_EQ(kro->SetLvxyCalData(0, 0.64f, 0.33f, 20.0f), kCannotExecuteNow);
  ExpectReported(400, 401);
  EXPECT_EQ(kro->put_DisplayMode(1), S_OK);
  EXPECT_EQ(Sent(), (CommandList{"MDS,1"}));
}

TEST_P(KroCalibration, AbandonedCalibrationsClearTheirFlags) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(2));
  ASSERT_EQ(kro->SetAnalyzerCalMode(), S_OK);
  ASSERT_EQ(kro->SetAnalyzerCalData(3), S_OK);
  // The white measurement, colour 3, sets the first slot, so AnalyzerCalDone isn't indexed by the
  // colour number.
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{1, 0, 0, 0}));
  ASSERT_EQ(kro->ResetAnalyzerCalMode(), S_OK);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalMode, 0);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{0, 0, 0, 0}));

  // Possible only because the analyser mode was reset just before; while it runs, the display mode
  // is refused.
  ASSERT_EQ(kro->put_DisplayMode(5), S_OK);
  ASSERT_EQ(kro->SetLvxyCalMode(), S_OK);
  ASSERT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 100.0f), S_OK);
  ASSERT_EQ(kro->ResetLvxyCalMode(), S_OK);
  ASSERT_EQ(kro->SetLvxyCalMode(), S_OK);
  // The white target given before the reset no longer counts.
  EXPECT_EQ(kro->Enter(), kCannotExecuteNow);
  ExpectReported(400, 401);
  EXPECT_EQ(Sent(), (CommandList{"CAL,1", "WHT", "CAL,0", "MDS,5", "UCS,1", "IDP,1", "UWT,0.3127,0.3290,100.0",
                                 "UCS,0", "UCS,1"}));

  // A refusal by the instrument changes nothing.
  ASSERT_EQ(kro->ResetLvxyCalMode(), S_OK);
  // Back to a mode that allows the analyser calibration, after the Lvxy mode has been left.
  ASSERT_EQ(kro->put_DisplayMode(4), S_OK);
  sim->fail_next("CAL,1", "ER10");
  EXPECT_EQ(kro->SetAnalyzerCalMode(), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  // The mode is noted only once the instrument has accepted CAL,1. Noted earlier, a refusal would
  // leave the object locked in a calibration the instrument isn't running.
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalMode, 0);
  ASSERT_EQ(kro->SetAnalyzerCalMode(), S_OK);
  sim->fail_next("GRN", "ER10");
  EXPECT_EQ(kro->SetAnalyzerCalData(1), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{0, 0, 0, 0}));
}

// Each refused call reports its detail and sends nothing.
struct Refusal {
  const char* name;
  int displayMode;                               // set on the instrument object first
  std::function<void(tintra::CKro&)> prepare;    // further state, before the commands are forgotten
  // The object is passed in and not captured, so a row can be written down before the test has
  // brought the object into the state it needs.
  std::function<HRESULT(tintra::CKro&)> call;
  HRESULT result;
  LONG detail;
};

TEST_P(KroCalibration, RefusedPreconditionsSendNothing) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto none = [](tintra::CKro&) {};
  // The lambdas return void because ASSERT_EQ can't be used in a function with a result.
  const auto analyserMode = [](tintra::CKro& k) { ASSERT_EQ(k.SetAnalyzerCalMode(), S_OK); };
  const auto lvxyMode = [](tintra::CKro& k) { ASSERT_EQ(k.SetLvxyCalMode(), S_OK); };
  // The returned lambda copies x, y and lv, since it is called long after these parameters are
  // gone.
  const auto white = [](float x, float y, float lv) {
    return [=](tintra::CKro& k) { return k.SetLvxyCalData(3, x, y, lv); };
  };
  // Where a row breaks two rules, it shows their order. Colour 5 outside the Lvxy mode gives 401,
  // so the mode is checked before the colour, and x is checked before the luminance. Lengths are
  // those of the text to be sent: 1000 becomes "1000.0000" and -100 becomes "-100.0000", nine
  // characters each, and 1e8 has nine digits.
  const std::vector<Refusal> cases = {
      {"analyser mode in Lvxy", 0, none, [](auto& k) { return k.SetAnalyzerCalMode(); }, kCannotExecuteNow, 401},
      {"analyser mode in XYZ", 7, none, [](auto& k) { return k.SetAnalyzerCalMode(); }, kCannotExecuteNow, 401},
      {"primary outside the mode", 2, none, [](auto& k) { return k.SetAnalyzerCalData(0); }, kCannotExecuteNow, 401},
      {"colour 4 in the mode", 3, analyserMode, [](auto& k) { return k.SetAnalyzerCalData(4); }, kInvalidColour, 415},
      {"colour -1 in the mode", 3, analyserMode, [](auto& k) { return k.SetAnalyzerCalData(-1); }, kInvalidColour,
       415},
      {"enter without white", 2,
       [](tintra::CKro& k) {
         ASSERT_EQ(k.SetAnalyzerCalMode(), S_OK);
         // All three primaries are measured, so the missing white alone is what makes Enter
         // refuse.
         for (LONG colour : {0, 1, 2}) ASSERT_EQ(k.SetAnalyzerCalData(colour), S_OK);
       },
       [](auto& k) { return k.Enter(); }, kCannotExecuteNow, 401},
      {"enter outside the analyser mode", 4, none, [](auto& k) { return k.Enter(); }, kCannotExecuteNow, 401},
      {"Lvxy mode in analyser mode", 2, none, [](auto& k) { return k.SetLvxyCalMode(); }, kCannotExecuteNow, 401},
      {"Lvxy mode on channel 0", 1,
       [&](tintra::CKro&) { ASSERT_EQ(Memory()->put_ChannelNO(0), S_OK); },
       [](auto& k) { return k.SetLvxyCalMode(); }, kCannotCalChannel0, 428},
      {"red target outside the mode", 0, none, [](auto& k) { return k.SetLvxyCalData(0, 0.6f, 0.3f, 10); },
       kCannotExecuteNow, 401},
      {"colour 5 outside the mode", 0, none, [](auto& k) { return k.SetLvxyCalData(5, 0.6f, 0.3f, 10); },
       kCannotExecuteNow, 401},
      {"colour 5 in the mode", 5, lvxyMode, [](auto& k) { return k.SetLvxyCalData(5, 0.6f, 0.3f, 10); },
       kInvalidColour, 415},
      {"white target in analyser mode", 2, none, white(0.3f, 0.3f, 10), kCannotExecuteNow, 401},
      {"white target in XYZ", 7, none, white(0.3f, 0.3f, 10), kCannotExecuteNow, 401},
      {"x of 9 characters", 0, none, white(1000.0f, 0.3f, 10), kInvalidXy, 413},
      {"y of 9 characters", 0, none, white(0.3f, -100.0f, 10), kInvalidXy, 413},
      {"x no number", 0, none, white(nan, 0.3f, 10), kInvalidXy, 413},
      {"y infinite", 0, none, white(0.3f, inf, 10), kInvalidXy, 413},
      {"Lv negative", 0, none, white(0.3f, 0.3f, -1), kInvalidLv, 414},
      {"Lv no number", 0, none, white(0.3f, 0.3f, nan), kInvalidLv, 414},
      {"Lv infinite", 0, none, white(0.3f, 0.3f, inf), kInvalidLv, 414},
      {"Lv of 9 digits", 0, none, white(0.3f, 0.3f, 1e8f), kInvalidLv, 414},
      {"the Lv field comes after x", 0, none, white(nan, 0.3f, nan), kInvalidXy, 413},
      {"standard 3 on a Kro-B2", 0, none, [](auto& k) { return k.put_CalStandard(3); }, kTooHigh, 424},
      {"standard 0 on a Kro-B2", 0, none, [](auto& k) { return k.put_CalStandard(0); }, kTooLow, 423},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // A case may leave a calibration mode running or channel 0 selected. Both modes must be off
    // first, because put_DisplayMode is refused while one is on.
    ASSERT_EQ(kro->ResetAnalyzerCalMode(), S_OK);
    ASSERT_EQ(kro->ResetLvxyCalMode(), S_OK);
    ASSERT_EQ(Memory()->put_ChannelNO(5), S_OK);
    ASSERT_EQ(kro->put_DisplayMode(c.displayMode), S_OK);
    ASSERT_NO_FATAL_FAILURE(c.prepare(*kro.Get()));
    // A copy taken after `prepare`, so the comparison below covers only what the refused call
    // itself might change.
    const tintra::KroStatus before = kro->CurrentStatus();
    sim->clear_commands();
    EXPECT_EQ(c.call(*kro.Get()), c.result);
    ExpectReported(400, c.detail);
    EXPECT_EQ(Sent(), CommandList{});
    EXPECT_EQ(kro->CurrentStatus().AnalyzerCalMode, before.AnalyzerCalMode);
    EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, before.AnalyzerCalDone);
    EXPECT_EQ(kro->CurrentStatus().CalStandard, before.CalStandard);
  }
}

// Display mode 7 and the Lvxy modes outside the Lvxy calibration have no precondition for Enter.
TEST_P(KroCalibration, EnterOutsideTheCalibrationModesIsSent) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(7));
  // Enter is refused in display mode 4 without a calibration but goes out in mode 7 and, further
  // down, in mode 1. The status is read after it all the same.
  ASSERT_EQ(kro->Enter(), S_OK);
  EXPECT_EQ(Sent(), Joined({"ETR"}, StatusRead("5", "13")));
  ASSERT_EQ(kro->put_DisplayMode(1), S_OK);
  sim->clear_commands();
  ASSERT_EQ(kro->Enter(), S_OK);
  EXPECT_EQ(Sent(), Joined({"ETR"}, StatusRead("5", "13")));

  sim->clear_commands();
  sim->fail_next("ETR", "ER10");
  EXPECT_EQ(kro->Enter(), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(Sent(), (CommandList{"ETR"}));  // no status read after a refusal
}

// The white target outside the calibration: the luminance form follows the display probe's type.
struct LuminanceCase {
  // `text` is the exact luminance field expected in the UWT command for this probe type and value.
  int type;
  float lv;
  const char* text;
};

TEST_P(KroCalibration, TheLuminanceTextFollowsTheDisplayProbesType) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  // Types 2500, 2501, 2512 and 2513 get ".5000" below 1 and "5.500" below 10, where 2100 and 2502
  // get two decimals. From 10 on the types agree: two decimals, one from 100, none from 1000. The
  // form follows the value before rounding, so 999.96 keeps its one decimal and becomes "1000.0".
  // 99999992 is the largest float below 1e8, the value refused as nine digits.
  const std::vector<LuminanceCase> cases = {
      {2500, 0.5f, ".5000"},   {2100, 0.5f, "0.50"},    {2500, 1.0f, "1.000"},   {2100, 1.0f, "1.00"},
      {2501, 5.5f, "5.500"},   {2100, 5.5f, "5.50"},    {2512, 0.25f, ".2500"},  {2513, 9.5f, "9.500"},
      {2502, 0.25f, "0.25"},   {2500, 10.0f, "10.00"},  {2100, 10.0f, "10.00"},  {2500, 55.55f, "55.55"},
      {2500, 999.9f, "999.9"}, {2100, 999.9f, "999.9"}, {2500, 1000.0f, "1000"}, {2100, 5555.0f, "5555"},
      {2100, 99999992.0f, "99999992"},
      // Rounding up to the next form's size gives the whole number, never a cut one.
      {2500, 0.99996f, "1.000"}, {2100, 9.999f, "10.00"}, {2500, 999.96f, "1000.0"},
  };
  for (const LuminanceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    // The type is changed under a live connection. This works because the object asks with IDP,1
    // for every target and doesn't keep an earlier answer.
    sim->modify([&](krosim::InstrumentState& s) { s.probes[0].type = c.type; });
    sim->clear_commands();
    EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, c.lv), S_OK);
    ExpectNothingReported();
    // A white target outside the calibration changes the reference colour: the status is read.
    EXPECT_EQ(Sent(), Joined({"IDP,1", std::string("UWT,0.3127,0.3290,") + c.text}, StatusRead("5", "13")));
  }
  float x = 0, y = 0, lv = 0;
  // The last target was 999.96 but went out as "1000.0", so the reference colour read back is the
  // rounded number. It also holds for probe 3, although the form was chosen for probe 1.
  ASSERT_EQ(Memory()->GetReferenceColor(OwnedBstr(u"P3"), &x, &y, &lv), S_OK);
  EXPECT_FLOAT_EQ(x, 0.3127f);
  EXPECT_FLOAT_EQ(lv, 1000.0f);
}

TEST_P(KroCalibration, TargetRefusalsByTheInstrument) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  // The instrument refuses a luminance of 0 (and any x, y outside its domain) with code 3.
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 0.0f), kInvalidLv);
  ExpectReported(400, 414);
  // Negative zero passes the check for negative values and is sent as "0.00" without a sign, so
  // the instrument is the one to refuse it.
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, -0.0f), kInvalidLv);
  ExpectReported(400, 414);
  sim->fail_next("UWT", "ER10");
  // Only code 3 is turned into the invalid luminance report of category 400; any other code passes
  // through as the instrument's own, with category 500.
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 50.0f), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  // No status read follows a refusal.
  EXPECT_EQ(Sent(), (CommandList{"IDP,1", "UWT,0.3127,0.3290,0.00", "IDP,1", "UWT,0.3127,0.3290,0.00", "IDP,1",
                                 "UWT,0.3127,0.3290,50.00"}));

  // In the calibration, a refused target leaves its flag unset.
  ASSERT_EQ(kro->SetLvxyCalMode(), S_OK);
  sim->fail_next("UWT", "ER03");
  // The command went out but was refused, so the white target doesn't count and the Enter that
  // follows is held back.
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 50.0f), kInvalidLv);
  ExpectReported(400, 414);
  EXPECT_EQ(kro->Enter(), kCannotExecuteNow);
  ExpectReported(400, 401);

  // Without an answer to the type query the form is unknown, and the target is not sent.
  sim->clear_commands();
  sim->fail_next("IDP", "ER10");
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 50.0f), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(Sent(), (CommandList{"IDP,1"}));

  // A link that is gone is reported as a port failure.
  sim->disconnect_next("UWT");
  // The type query is still answered; the link drops at the target itself.
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 50.0f), E_FAIL);
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  // Stops the test when there is no report, since the description would then mean nothing. Only
  // its first line is compared, as the start of the text.
  ASSERT_TRUE(seen.present);
  EXPECT_EQ(seen.description.rfind("Communication Port Error\n", 0), 0u) << seen.description;
}

TEST_P(KroCalibration, TheDisplayProbeMayBeNamedByItsAliasId) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  // Probe 3 gets a type with the long form, so ".5000" below shows that its type was used; IDP,3
  // shows which probe was asked.
  sim->modify([](krosim::InstrumentState& s) { s.probes[2].type = 2500; });
  tintra::ComPtr<IProbes> probes;
  ASSERT_EQ(kro->get_Probes(&probes), S_OK);
  ASSERT_EQ(probes->SetProbeID(3, OwnedBstr(u"LEFT")), S_OK);
  ASSERT_EQ(kro->put_DisplayProbe(OwnedBstr(u"LEFT")), S_OK);
  sim->clear_commands();
  ASSERT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 0.5f), S_OK);
  const CommandList sent = Sent();
  // Guards the range of two taken next, which would run past the end of a shorter list. The status
  // read that follows the target is left out of the comparison.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(CommandList(sent.begin(), sent.begin() + 2), (CommandList{"IDP,3", "UWT,0.3127,0.3290,.5000"}));

  // Once that ID is gone the display probe names no probe.
  ASSERT_EQ(probes->SetProbeID(3, OwnedBstr(u"RIGHT")), S_OK);
  // The display probe is still the text "LEFT", which no longer leads to a probe number. The call
  // fails before even the type query is sent.
  sim->clear_commands();
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 0.5f), kProbeNotConnected);
  ExpectReported(400, 412);
  EXPECT_EQ(Sent(), CommandList{});
}

TEST_P(KroCalibration, ADisplayProbeThatIsNotConnectedGivesNoType) {
  krosim::Config config = TwoProbes();
  // The simulator has probes 1, 2 and 3, but Connect names only 1 and 3, so the object has no
  // probe 2.
  config.probes.push_back(krosim::default_probe(2));
  // The instrument's display probe is 2, attached but not connected to this object.
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0, config, [](krosim::InstrumentState& s) { s.display_probe = 2; }));
  BSTR text = nullptr;
  // The display probe's ID can still be read; only the target, which needs the probe itself, is
  // refused.
  ASSERT_EQ(kro->get_DisplayProbe(&text), S_OK);
  ASSERT_EQ(TextOfBstr(text), "P2");
  EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 10.0f), kProbeNotConnected);
  ExpectReported(400, 412);
  EXPECT_EQ(Sent(), CommandList{});
}

// The calibration standard: Kro-B2, Kro-B2S and Kro-C3 take 1 and 2; other models keep the one
// they have and accept only 1, without a command.
struct StandardCase {
  // `current` and `value` together decide whether MSS is sent, and `after` is what the object must
  // then report. On a refusal or a call without a command, `after` equals `current`.
  const char* model;
  int current;   // the instrument's standard at connect
  LONG value;
  HRESULT result;
  LONG detail;   // 0: no report
  bool sent;     // "MSS" and the status read
  LONG after;
};

TEST_P(KroCalibration, TheCalibrationStandardByModel) {
  // A value equal to the current one succeeds without a command, on Kro-B2 as on Kro-X9. Kro-A1 at
  // 2 accepts 1 yet stays at 2, and refuses 3 as an invalid argument, not as too high. Kro-B2SU is
  // treated like the other models, so the name must match whole and not just begin like Kro-B2S.
  const std::vector<StandardCase> cases = {
      {"Kro-B2", 1, 1, S_OK, 0, false, 1},          {"Kro-B2", 1, 2, S_OK, 0, true, 2},
      {"Kro-B2S", 2, 1, S_OK, 0, true, 1},          {"Kro-C3", 1, 2, S_OK, 0, true, 2},
      {"Kro-B2", 1, 3, kTooHigh, 424, false, 1},    {"Kro-C3", 2, 0, kTooLow, 423, false, 2},
      {"Kro-A1", 1, 2, kInvalidArgument, 402, false, 1}, {"Kro-A1", 2, 1, S_OK, 0, false, 2},
      {"Kro-A1", 2, 3, kInvalidArgument, 402, false, 2}, {"Kro-B2SU", 1, 2, kInvalidArgument, 402, false, 1},
      {"Kro-X9", 2, 2, S_OK, 0, false, 2},
  };
  for (const StandardCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.current) + " -> " + std::to_string(c.value));
    krosim::Config config = TwoProbes();
    config.model = c.model;
    // Each case connects anew, because the model and the starting standard are taken in at
    // connect.
    ASSERT_NO_FATAL_FAILURE(ConnectInMode(0, config, [&](krosim::InstrumentState& s) { s.cal_standard = c.current; }));
    ASSERT_EQ(kro->CurrentStatus().CalStandard, c.current);

    EXPECT_EQ(kro->put_CalStandard(c.value), c.result);
    if (c.detail != 0) {
      ExpectReported(400, c.detail);
    } else {
      ExpectNothingReported();
    }
    EXPECT_EQ(Sent(), c.sent ? Joined({"MSS," + std::to_string(c.value)}, StatusRead("5", "13")) : CommandList{});
    LONG standard = 0;
    ASSERT_EQ(kro->get_CalStandard(&standard), S_OK);
    EXPECT_EQ(standard, c.after);
    // Checked at the instrument too, so a value changed only in the object would be noticed.
    EXPECT_EQ(sim->state().cal_standard, c.sent ? c.value : c.current);
  }
}

TEST_P(KroCalibration, ANewStandardDiscardsEveryChannelsCachedStatus) {
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0));
  tintra::ComPtr<IMemory> memory = Memory();
  // Visits channel 7 and returns, so the status of both channels is cached before the counting
  // starts.
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  ASSERT_EQ(memory->put_ChannelNO(5), S_OK);
  sim->clear_commands();
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  ASSERT_EQ(Sent(), (CommandList{"MCH, 7"}));  // from the cache
  ASSERT_EQ(memory->put_ChannelNO(5), S_OK);

  sim->clear_commands();
  ASSERT_EQ(kro->put_CalStandard(2), S_OK);
  // Channel 5, the current one, was read again at once with the new standard. Channel 7 is read
  // only now, when it is selected: its cached status was dropped, so MCH no longer suffices as it
  // did above.
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  EXPECT_EQ(Sent(), Joined(Joined({"MSS,2"}, StatusRead("5", "13")), Joined({"MCH, 7"}, StatusRead("7", "13"))));

  sim->clear_commands();
  sim->fail_next("MSS", "ER10");
  EXPECT_EQ(kro->put_CalStandard(1), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  // The object takes over a new standard only after the instrument has accepted it, so a refusal
  // leaves 2 in place and causes no status read.
  EXPECT_EQ(kro->CurrentStatus().CalStandard, 2);
  EXPECT_EQ(Sent(), (CommandList{"MSS,1"}));
}

TEST_P(KroCalibration, ZeroCalibrationAndPowerOnStatus) {
  krosim::Config config = TwoProbes();
  // Set before connecting, so that the zero calibration has something to clear in the simulator.
  config.probes[0].needs_zero_cal = true;
  ASSERT_NO_FATAL_FAILURE(ConnectInMode(0, config));
  ASSERT_EQ(kro->CalZero(), S_OK);
  EXPECT_FALSE(sim->state().probes[0].needs_zero_cal);
  ASSERT_EQ(kro->SetPWROnStatus(), S_OK);
  EXPECT_TRUE(sim->state().power_on_saved);
  // Neither command is followed by a status read, unlike Enter and a change of standard.
  EXPECT_EQ(Sent(), (CommandList{"ZRC", "INI"}));
  ExpectNothingReported();

  sim->fail_next("ZRC", "ER10");
  EXPECT_EQ(kro->CalZero(), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  sim->fail_next("INI", "ER10");
  EXPECT_EQ(kro->SetPWROnStatus(), tintra::KroCodeResult(10));
  ExpectReported(500, 10);

  // A link that is gone: the exchange fails on the port, reported as such.
  sim->disconnect_next("INI");
  // The instrument gives no code here, so the result is the plain E_FAIL and not one made by
  // KroCodeResult.
  EXPECT_EQ(kro->SetPWROnStatus(), E_FAIL);
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  ASSERT_TRUE(seen.present);
  EXPECT_EQ(seen.description.rfind("Communication Port Error\n", 0), 0u) << seen.description;
}

// Runs every test on both links. The expected lists need no distinction, since the commands
// cleared in ConnectInMode include those that differ between serial and USB.
INSTANTIATE_TEST_SUITE_P(Links, KroCalibration, ::testing::Values(ModelLink::Serial, ModelLink::Usb), ModelLinkName);

}  // namespace
