// Analog ranges end to end: the mode query, the switch to a mode that addresses the kind of range
// and back, the range texts, the failures; and the numbers of every calibration and range
// command, byte for byte the same under a comma-decimal locale.
#include <clocale>
#include <functional>
#include <limits>

#include "connected_kro.h"

namespace {

using CommandList = std::vector<std::string>;

// The low word of each code is the detail number reported with it: 0x192 is 402, 0x1A7 is 423 and
// 0x1A8 is 424.
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80040192);
constexpr HRESULT kTooLow = static_cast<HRESULT>(0x800401A7);
constexpr HRESULT kTooHigh = static_cast<HRESULT>(0x800401A8);
// The lowest range accepted is 0.1, so a negative number left in a result means that the call did
// not write it.
constexpr float kUntouched = -7.0f;

// What a get member hands back.
struct Ranges {
  float first = kUntouched;
  float second = kUntouched;
};

struct RangeCase {
  const char* name;
  int mode;                                          // the instrument's display mode
  std::function<void(krosim::Simulator&)> fault;     // injected before the call; may be empty
  std::function<HRESULT(tintra::CKro&, Ranges&)> call;
  HRESULT result;
  LONG category;  // 0: nothing reported
  LONG detail;
  CommandList sent;
  Ranges out;     // get members: what they handed back
  int modeAfter;  // the instrument's display mode afterwards
};

HRESULT Set(tintra::CKro& kro, float first, float second) { return kro.SetAnalogRange(first, second); }
HRESULT SetFma(tintra::CKro& kro, float range) { return kro.SetFMAAnalogRange(range); }
HRESULT Get(tintra::CKro& kro, Ranges& out) { return kro.GetAnalogRange(&out.first, &out.second); }
HRESULT GetFma(tintra::CKro& kro, Ranges& out) { return kro.GetFMAAnalogRange(&out.first); }

std::function<void(krosim::Simulator&)> Refuse(const std::string& command, const std::string& code = "ER10") {
  // Captured by value, because the parameters are gone by the time the test runs the fault.
  return [=](krosim::Simulator& sim) { sim.fail_next(command, code); };
}

TEST_P(KroTest, AnalogRanges) {
  const LONG port = StartSim();
  sim->modify([](krosim::InstrumentState& s) {
    s.range1 = 2.5;
    s.range2 = 12.0;
    s.fma_range = 30.0;
  });
  ASSERT_EQ(Connect(port), S_OK);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto set = [](float a, float b) { return [=](tintra::CKro& k, Ranges&) { return Set(k, a, b); }; };
  const auto setFma = [](float a) { return [=](tintra::CKro& k, Ranges&) { return SetFma(k, a); }; };
  const std::function<HRESULT(tintra::CKro&, Ranges&)> get = Get, getFma = GetFma;
  const HRESULT refused = tintra::KroCodeResult(10);
  const Ranges none;
  // Arguments are checked before anything is sent, low before high, so 100 and 0 is too low. NaN
  // compares false with any limit and gets its own code. Then STR,0 asks for the mode, MDS
  // switches if the mode is of the wrong kind, ARS or STR,5 does the work, and MDS goes back.
  // Range 1 and the FMA range are sent with one decimal. Range 2 loses it above 9.95 and is padded
  // to three characters, so 12.34 becomes 12 after a space. As a float, 9.95 lies slightly lower
  // and goes out as 9.9.
  const std::vector<RangeCase> cases = {
      {"5 and 5", 0, {}, set(5, 5), S_OK, 0, 0, {"STR,0", "ARS,5.0,5.0"}, none, 0},
      {"range 2 above 9.95 loses its decimal", 0, {}, set(12.34f, 12.34f), S_OK, 0, 0, {"STR,0", "ARS,12.3, 12"}, none,
       0},
      {"the lowest and 9.95", 1, {}, set(0.1f, 9.95f), S_OK, 0, 0, {"STR,0", "ARS,0.1,9.9"}, none, 1},
      {"just above 9.95", 0, {}, set(9.96f, 9.96f), S_OK, 0, 0, {"STR,0", "ARS,10.0, 10"}, none, 0},
      {"the highest", 0, {}, set(99, 99), S_OK, 0, 0, {"STR,0", "ARS,99.0, 99"}, none, 0},
      {"range 1 too low", 0, {}, set(0.05f, 50), kTooLow, 400, 423, {}, none, 0},
      {"range 2 too low", 0, {}, set(50, 0.09f), kTooLow, 400, 423, {}, none, 0},
      {"range 2 too high", 0, {}, set(10, 99.5f), kTooHigh, 400, 424, {}, none, 0},
      {"low before high", 0, {}, set(100, 0), kTooLow, 400, 423, {}, none, 0},
      {"no number", 0, {}, set(nan, 5), kInvalidArgument, 400, 402, {}, none, 0},
      {"from the FMA mode and back", 6, {}, set(1, 2), S_OK, 0, 0, {"STR,0", "MDS,0", "ARS,1.0,2.0", "MDS,6"}, none, 6},
      {"FMA from mode 0 and back", 0, {}, setFma(20), S_OK, 0, 0, {"STR,0", "MDS,6", "ARS,20.0", "MDS,0"}, none, 0},
      {"FMA from XYZ and back", 7, {}, setFma(7.5f), S_OK, 0, 0, {"STR,0", "MDS,6", "ARS,7.5", "MDS,7"}, none, 7},
      {"FMA in the FMA mode", 6, {}, setFma(20), S_OK, 0, 0, {"STR,0", "ARS,20.0"}, none, 6},
      {"FMA keeps its decimal", 6, {}, setFma(99), S_OK, 0, 0, {"STR,0", "ARS,99.0"}, none, 6},
      {"FMA too low", 6, {}, setFma(0.05f), kTooLow, 400, 423, {}, none, 6},
      {"FMA too high", 6, {}, setFma(100), kTooHigh, 400, 424, {}, none, 6},
      {"FMA no number", 6, {}, setFma(nan), kInvalidArgument, 400, 402, {}, none, 6},
      {"unknown mode: no switch", 6, Refuse("STR,0"), set(3, 4), refused, 500, 10, {"STR,0", "ARS,3.0,4.0"}, none, 6},
      {"unknown mode, ordinary", 0, Refuse("STR,0"), set(3, 4), S_OK, 0, 0, {"STR,0", "ARS,3.0,4.0"}, none, 0},
      {"unknown mode, FMA", 6, Refuse("STR,0"), setFma(3), S_OK, 0, 0, {"STR,0", "ARS,3.0"}, none, 6},
      {"switch refused", 6, Refuse("MDS,0"), set(3, 4), refused, 500, 10, {"STR,0", "MDS,0"}, none, 6},
      {"range refused: no restore", 6, Refuse("ARS", "ER04"), set(3, 4), tintra::KroCodeResult(4), 500, 4,
       {"STR,0", "MDS,0", "ARS,3.0,4.0"}, none, 0},
      {"restore refused", 0, Refuse("MDS,0"), setFma(3), refused, 500, 10, {"STR,0", "MDS,6", "ARS,3.0", "MDS,0"}, none,
       6},
      {"get", 0, {}, get, S_OK, 0, 0, {"STR,0", "STR,5"}, {2.5f, 12.0f}, 0},
      {"get from the FMA mode", 6, {}, get, S_OK, 0, 0, {"STR,0", "MDS,0", "STR,5", "MDS,6"}, {2.5f, 12.0f}, 6},
      {"get FMA", 6, {}, getFma, S_OK, 0, 0, {"STR,0", "STR,5"}, {30.0f, kUntouched}, 6},
      {"get FMA from mode 5", 5, {}, getFma, S_OK, 0, 0, {"STR,0", "MDS,6", "STR,5", "MDS,5"}, {30.0f, kUntouched}, 5},
      {"get refused: results untouched", 0, Refuse("STR,5"), get, S_OK, 0, 0, {"STR,0", "STR,5"}, none, 0},
      {"get FMA refused", 0, Refuse("STR,5"), getFma, S_OK, 0, 0, {"STR,0", "MDS,6", "STR,5", "MDS,0"}, none, 0},
      {"get, unknown mode", 0, Refuse("STR,0"), get, S_OK, 0, 0, {"STR,0", "STR,5"}, {2.5f, 12.0f}, 0},
      {"get, switch refused", 6, Refuse("MDS,0"), get, refused, 500, 10, {"STR,0", "MDS,0"}, none, 6},
      {"get, no result pointer", 0, {}, [](auto& k, auto&) { return k.GetAnalogRange(nullptr, nullptr); }, E_POINTER,
       400, 410, {}, none, 0},
      {"get, second pointer missing", 0, {}, [](auto& k, auto& out) { return k.GetAnalogRange(&out.first, nullptr); },
       E_POINTER, 400, 410, {}, none, 0},
      {"get FMA, no result pointer", 0, {}, [](auto& k, auto&) { return k.GetFMAAnalogRange(nullptr); }, E_POINTER,
       400, 410, {}, none, 0},
  };
  // The failure cases fix how far a call goes. After a refused mode query it carries on without a
  // switch, so setting 3 and 4 in the FMA mode is then refused by the instrument. A refused switch
  // ends the call. A refused ARS leaves the instrument in the mode switched to, whereas a refused
  // STR,5 still switches back and returns S_OK with the results untouched.
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode changes behind the object's back, so its settings do not follow and only STR,0 can
    // tell the call which mode the instrument is in.
    sim->modify([&](krosim::InstrumentState& s) { s.display_mode = c.mode; });
    const tintra::KroStatus before = kro->CurrentStatus();
    sim->clear_commands();
    if (c.fault) c.fault(*sim);
    Ranges out;
    EXPECT_EQ(c.call(*kro.Get(), out), c.result);
    if (c.category != 0) {
      ExpectReported(c.category, c.detail);
    } else {
      ExpectNothingReported();
    }
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(out.first, c.out.first);
    EXPECT_EQ(out.second, c.out.second);
    EXPECT_EQ(sim->state().display_mode, c.modeAfter);
    // The settings' display mode is never changed, and a failed set keeps the range texts.
    EXPECT_EQ(kro->CurrentStatus().DisplayMode, before.DisplayMode);
    // This holds even for the refused restore, where the instrument had already accepted the new
    // range.
    if (FAILED(c.result)) {
      EXPECT_EQ(kro->CurrentStatus().AnalogRange1Text, before.AnalogRange1Text);
      EXPECT_EQ(kro->CurrentStatus().AnalogRange2Text, before.AnalogRange2Text);
    }
    // A fault that was not used up would hit the next case.
    sim->clear_faults();
    // Successful sets changed the simulator's ranges, and the get cases expect 2.5, 12 and 30
    // again.
    sim->modify([](krosim::InstrumentState& s) {
      s.range1 = 2.5;
      s.range2 = 12.0;
      s.fma_range = 30.0;
    });
  }
}

TEST_P(KroTest, SetRangesAreKeptAsSent) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  ASSERT_EQ(kro->SetAnalogRange(12.34f, 12.34f), S_OK);
  EXPECT_EQ(kro->CurrentStatus().AnalogRange1Text, "12.3");
  EXPECT_EQ(kro->CurrentStatus().AnalogRange2Text, " 12");
  EXPECT_DOUBLE_EQ(sim->state().range1, 12.3);
  EXPECT_DOUBLE_EQ(sim->state().range2, 12.0);
  ASSERT_EQ(kro->SetFMAAnalogRange(4.25f), S_OK);
  // Both kinds share the first range text: the FMA set replaces 12.3 and leaves the second text as
  // it was. 4.25 lies exactly between 4.2 and 4.3 and is rounded to the even digit.
  EXPECT_EQ(kro->CurrentStatus().AnalogRange1Text, "4.2");
  EXPECT_EQ(kro->CurrentStatus().AnalogRange2Text, " 12");
  EXPECT_DOUBLE_EQ(sim->state().fma_range, 4.2);
  float first = 0, second = 0;
  // The results come from the instrument, which keeps the two kinds apart: 12.3 is returned
  // although the first text now says 4.2.
  ASSERT_EQ(kro->GetAnalogRange(&first, &second), S_OK);
  EXPECT_FLOAT_EQ(first, 12.3f);
  EXPECT_FLOAT_EQ(second, 12.0f);
  ASSERT_EQ(kro->GetFMAAnalogRange(&first), S_OK);
  EXPECT_FLOAT_EQ(first, 4.2f);

  // "ARS" accepted but the restore refused: the instrument has the range, the settings do not.
  sim->modify([](krosim::InstrumentState& s) { s.display_mode = 6; });
  // From mode 6 the call ends with MDS,6 to go back. The texts are taken over only once that has
  // succeeded, so the first one stays at 4.2.
  sim->fail_next("MDS,6", "ER10");
  EXPECT_EQ(kro->SetAnalogRange(7, 8), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(kro->CurrentStatus().AnalogRange1Text, "4.2");
  EXPECT_DOUBLE_EQ(sim->state().range1, 7.0);
  EXPECT_EQ(sim->state().display_mode, 0);
}

// A link that fails: the mode query and the get members' range query pass the port's own code
// on without error information; the other exchanges report it.
TEST_P(KroTest, PortFailuresOfTheAnalogRangeMembers) {
  const LONG port = StartSim();
  // Both codes are negative, so FAILED holds for them like for any other error result.
  const HRESULT portCode = Serial() ? -214 : -213;  // the line hung up / the socket closed
  const auto reconnect = [&](const CommandList& before, const std::string& hungUpOn) {
    // The simulator makes the line anew before it records the command it hung up on.
    CommandList sent = before;
    // The command that was hung up on may not be recorded yet. If it is missing, one more command
    // is waited for, since only then is there a new line to connect to.
    if (sent.empty() || sent.back() != hungUpOn) {
      // A failed ASSERT leaves only the lambda, which is why its calls are wrapped in
      // ASSERT_NO_FATAL_FAILURE.
      ASSERT_TRUE(sim->wait_for_commands(sent.size() + 1, std::chrono::seconds(30)));
    }
    kro.Reset();
    ASSERT_EQ(Connect(port), S_OK);
    sim->clear_commands();
  };
  ASSERT_EQ(Connect(port), S_OK);
  sim->clear_commands();

  (void)test_support::TakeErrorInfo();
  // A mode query that the instrument refuses is passed over, but one lost with the link ends the
  // call.
  sim->disconnect_next("STR,0");
  EXPECT_EQ(kro->SetAnalogRange(5, 5), portCode);
  ExpectNothingReported();
  ASSERT_NO_FATAL_FAILURE(reconnect(Sent(), "STR,0"));

  sim->modify([](krosim::InstrumentState& s) { s.display_mode = 6; });
  // From mode 6, STR,0 and MDS,0 succeed and the third command breaks. A refused STR,5 would
  // return S_OK; a dead link is an error, with the results still untouched.
  sim->disconnect_next("STR,5");
  float first = kUntouched, second = kUntouched;
  EXPECT_EQ(kro->GetAnalogRange(&first, &second), portCode);
  ExpectNothingReported();
  EXPECT_EQ(first, kUntouched);
  ASSERT_NO_FATAL_FAILURE(reconnect(Sent(), "STR,5"));
  // No restore: the instrument stays in the mode of the switch.
  EXPECT_EQ(sim->state().display_mode, 0);

  sim->modify([](krosim::InstrumentState& s) { s.display_mode = 6; });
  // The switch is an exchange that reports its failure: the result is only E_FAIL, and the port's
  // code appears in the description, under category 200.
  sim->disconnect_next("MDS,0");
  EXPECT_EQ(kro->SetAnalogRange(5, 5), E_FAIL);
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  ASSERT_TRUE(seen.present);
  EXPECT_EQ(seen.description, test_support::Narrow(tintra::ErrorDescription(200, static_cast<LONG>(portCode))));
}

// The process's locale is a comma-decimal one for as long as this lives.
class CommaDecimalLocale {
 public:
  // setlocale returns null and changes nothing if the locale is not installed. The outcome is kept
  // for the test to ask, as a constructor cannot use ASSERT.
  CommaDecimalLocale() : set_(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
  // Goes back to the locale a C program starts in, not to whatever was set before.
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, "C"); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  // The decimal point in force is checked too, as it is what the test depends on.
  bool Set() const { return set_ && std::string(std::localeconv()->decimal_point) == ","; }

 private:
  bool set_;
};

TEST_P(KroTest, CalibrationAndRangeNumbersIgnoreTheLocale) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ComPtr<IMemory> memory;
  ASSERT_EQ(kro->get_Memory(&memory), S_OK);
  struct Read {
    float range1 = 0, range2 = 0, fma = 0, x = 0, y = 0, lv = 0;
  };
  const auto run = [&](Read& read) {
    sim->clear_commands();
    EXPECT_EQ(kro->SetAnalogRange(12.34f, 2.5f), S_OK);
    EXPECT_EQ(kro->SetFMAAnalogRange(7.5f), S_OK);
    EXPECT_EQ(kro->GetAnalogRange(&read.range1, &read.range2), S_OK);
    EXPECT_EQ(kro->GetFMAAnalogRange(&read.fma), S_OK);
    EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 55.55f), S_OK);
    // This calibration replaces the one before, so 5.5 is the lv read back below. The pair also
    // shows two decimals at either size: 55.55 and 5.50.
    EXPECT_EQ(kro->SetLvxyCalData(3, 0.3127f, 0.329f, 5.5f), S_OK);
    // Sends no command of its own: the expected list ends with the status read after the second
    // calibration.
    EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"P1"), &read.x, &read.y, &read.lv), S_OK);
    ExpectNothingReported();
    return Sent();
  };
  Read inC;
  const CommandList sentInC = run(inC);
  const CommandList status = StatusRead("5", "13");
  CommandList expected = {"STR,0", "ARS,12.3,2.5", "STR,0", "MDS,6", "ARS,7.5", "MDS,0", "STR,0", "STR,5",
                          "STR,0", "MDS,6", "STR,5", "MDS,0", "IDP,1", "UWT,0.3127,0.3290,55.55"};
  expected.insert(expected.end(), status.begin(), status.end());
  expected.insert(expected.end(), {"IDP,1", "UWT,0.3127,0.3290,5.50"});
  expected.insert(expected.end(), status.begin(), status.end());
  EXPECT_EQ(sentInC, expected);

  Read inComma;
  CommandList sentInComma;
  {
    CommaDecimalLocale comma;
    // ASSERT, because without a decimal comma the second run would only repeat the first and prove
    // nothing.
    ASSERT_TRUE(comma.Set()) << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
    sentInComma = run(inComma);
  }
  EXPECT_EQ(sentInComma, sentInC);
  // Parsing that followed the locale would stop at the point and read 12.3 as 12, so the values
  // are checked as well as the commands.
  for (const Read* read : {&inC, &inComma}) {
    EXPECT_FLOAT_EQ(read->range1, 12.3f);
    EXPECT_FLOAT_EQ(read->range2, 2.5f);
    EXPECT_FLOAT_EQ(read->fma, 7.5f);
    EXPECT_FLOAT_EQ(read->x, 0.3127f);
    EXPECT_FLOAT_EQ(read->y, 0.329f);
    EXPECT_FLOAT_EQ(read->lv, 5.5f);
  }
}

}  // namespace
