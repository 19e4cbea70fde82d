// The collection's two halves over instruments 1, 2 and 3: every instrument started before any
// reply is read, one instrument failing to start, one failing to receive, and what a second
// ReceiveMsr does after that.
#include "root_fixture.h"

#include <chrono>

namespace root_test {
namespace {

constexpr HRESULT kMeasurementFailed = static_cast<HRESULT>(0x800401AA);
constexpr HRESULT kNoOutputProbes = static_cast<HRESULT>(0x800401AD);

// The display mode is Lvxy: one "XYZ" is what a start sends.
const std::vector<std::string> kStarted = {"XYZ"};

// The commands the simulator has handled, once it has handled `count` (a safety net of 10 s).
std::vector<std::string> Handled(krosim::Simulator& sim, std::size_t count) {
  sim.wait_for_commands(count, std::chrono::seconds(10));
  return sim.commands();
}

class Measuring : public RootLinkTest {
 protected:
  void SetUp() override {
    RootLinkTest::SetUp();
    for (LONG number : {1, 2, 3}) {
      instrument[number] = &StartSim(link(), PortOf(number), InstrumentConfig(number));
      ASSERT_EQ(Configure(number, OLESTR("1"), PortOf(number)), S_OK) << "instrument " << number;
    }
    kros = Kros();
    ASSERT_TRUE(kros);
    ForgetCommands();
  }
  void TearDown() override {
    kros.Reset();
    RootLinkTest::TearDown();
  }

  void ForgetCommands() {
    for (LONG number : {1, 2, 3}) instrument[number]->clear_commands();
  }

  // Probe 1's Lv on instrument `number`.
  float Lv(LONG number) {
    ComPtr<IProbes> probes;
    EXPECT_EQ(Instrument(number)->get_Probes(&probes), S_OK);
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_I4;
    first.lVal = 1;
    ComPtr<IProbe> probe;
    EXPECT_EQ(probes->get_Item(first, &probe), S_OK);
    float lv = 0;
    EXPECT_EQ(probe->get_Lv(&lv), S_OK);
    return lv;
  }

  // The simulator of instrument n shows 100·n cd/m2; `factor` scales that.
  void Show(LONG number, double factor) {
    instrument[number]->set_probe_xyz(1, 95.047 * number * factor, 100.0 * number * factor,
                                      108.883 * number * factor);
  }

  krosim::Simulator* instrument[4] = {};
  ComPtr<IKros> kros;
};

TEST_P(Measuring, EveryInstrumentIsStartedBeforeAnyReplyIsRead) {
  ASSERT_EQ(kros->SendMsr(), S_OK);
  for (LONG number : {1, 2, 3}) EXPECT_EQ(Handled(*instrument[number], 1), kStarted) << "instrument " << number;
  ASSERT_EQ(kros->ReceiveMsr(), S_OK);
  for (LONG number : {1, 2, 3}) EXPECT_NEAR(Lv(number), 100.0 * number, 0.5) << "instrument " << number;

  EXPECT_EQ(kros->ReceiveMsr(), ServerCode(401)) << "nothing is pending any more";
  EXPECT_EQ(Description(), "SDK Command Error\n--cannot execute now\n--check context");
}

TEST_P(Measuring, ReceiveWithoutSendIsRefusedWithNothingSent) {
  EXPECT_EQ(kros->ReceiveMsr(), ServerCode(401));
  for (LONG number : {1, 2, 3}) EXPECT_TRUE(instrument[number]->commands().empty());
}

// Instrument 2 has no output probes: it fails before sending, the others are started anyway, and
// nothing is pending. A later round measures what the displays show then.
TEST_P(Measuring, OneInstrumentFailingToStartLeavesNothingPending) {
  ComPtr<IOutputProbes> output;
  ASSERT_EQ(Instrument(2)->get_OutputProbes(&output), S_OK);
  ASSERT_EQ(output->RemoveAll(), S_OK);
  ForgetCommands();

  EXPECT_EQ(kros->SendMsr(), kNoOutputProbes);
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  EXPECT_TRUE(IsEqualGUID(seen.guid, IID_IKro)) << "the instrument's own report";
  EXPECT_EQ(seen.description, "SDK Command Error\n--No output probes have been specified\n--check program");
  EXPECT_EQ(Handled(*instrument[1], 1), kStarted);
  EXPECT_EQ(Handled(*instrument[3], 1), kStarted);
  EXPECT_EQ(kros->ReceiveMsr(), ServerCode(401));

  ASSERT_EQ(output->AddAll(), S_OK);
  for (LONG number : {1, 2, 3}) Show(number, 2.0);
  ASSERT_EQ(kros->SendMsr(), S_OK);
  ASSERT_EQ(kros->ReceiveMsr(), S_OK);
  for (LONG number : {1, 2, 3}) {
    EXPECT_NEAR(Lv(number), 200.0 * number, 1.0) << "instrument " << number << ": a fresh value, not the unread one";
  }
  // The round that failed sent instrument 2 nothing: all it has had since is its output list and
  // this round's start.
  EXPECT_EQ(instrument[2]->commands(), (std::vector<std::string>{"OPR,1", "XYZ"}));
}

// Instrument 3's probe line is an error reply: the call fails with its code and stays pending. A
// second ReceiveMsr skips instrument 3, asks nothing of the others (their replies were taken) and
// returns the same failure; the others keep their values.
TEST_P(Measuring, OneInstrumentFailingToReceiveStaysPendingAndKeepsTheOthers) {
  instrument[3]->fail_probe(1, "ER22");
  ASSERT_EQ(kros->SendMsr(), S_OK);
  EXPECT_EQ(kros->ReceiveMsr(), kMeasurementFailed);
  EXPECT_EQ(Description(), "SDK Command Error\n--measurement fail\n--check probe/display_setting");
  EXPECT_NEAR(Lv(1), 100.0, 0.5);
  EXPECT_NEAR(Lv(2), 200.0, 0.5);
  EXPECT_FLOAT_EQ(Lv(3), -1.0f) << "invalidated";

  ForgetCommands();
  EXPECT_EQ(kros->ReceiveMsr(), kMeasurementFailed);
  EXPECT_NEAR(Lv(1), 100.0, 0.5);
  EXPECT_NEAR(Lv(2), 200.0, 0.5);

  ASSERT_EQ(kros->SendMsr(), S_OK);
  ASSERT_EQ(kros->ReceiveMsr(), S_OK);
  EXPECT_NEAR(Lv(3), 300.0, 0.5);
  // The second ReceiveMsr asked nothing of anyone: each has had only this round's start since.
  for (LONG number : {1, 2, 3}) EXPECT_EQ(instrument[number]->commands(), kStarted) << "instrument " << number;
}

// Two instruments fail: the lowest number's code is returned, while the error information left
// is that of the last report made (instrument 3's).
TEST_P(Measuring, OfTwoFailuresTheLowestNumbersCodeIsReturned) {
  instrument[2]->disconnect_next("XYZ");
  instrument[3]->fail_probe(1, "ER22");
  ASSERT_EQ(kros->SendMsr(), S_OK);
  EXPECT_EQ(kros->ReceiveMsr(), E_FAIL) << "instrument 2 lost its line";
  EXPECT_EQ(Description(), "SDK Command Error\n--measurement fail\n--check probe/display_setting");
  EXPECT_NEAR(Lv(1), 100.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Links, Measuring, ::testing::Values(Link::Serial, Link::Usb), LinkName);

}  // namespace
}  // namespace root_test
