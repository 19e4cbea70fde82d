// SetConfiguration's checks in their order, AutoConnect, the two getters, the port kind learned
// from the first configuration, and instruments that outlive their root.
#include "root_fixture.h"

namespace root_test {
namespace {

using test_support::TakeErrorInfo;

const std::string kSdk = "SDK Command Error\n";

struct Refusal {
  const char* name;
  LONG number;
  const OLECHAR* probes;  // null: a null text
  LONG port;
  int detail;
  const char* text;
};

class Configuration : public RootTest, public ::testing::WithParamInterface<Refusal> {};

// Refused before any instrument object exists: no port is touched, nothing is configured, and the
// text check comes before the number check, the number before the port.
TEST_P(Configuration, RefusesBeforeTouchingAPort) {
  const Refusal& c = GetParam();
  krosim::Simulator& sim = StartSim(Link::Usb, 1, InstrumentConfig(1));
  HRESULT hr;
  if (c.probes == nullptr) {
    hr = root->SetConfiguration(c.number, nullptr, c.port, 38400);
  } else {
    hr = Configure(c.number, c.probes, c.port);
  }
  EXPECT_EQ(hr, ServerCode(c.detail));
  const test_support::ErrorSeen seen = TakeErrorInfo();
  EXPECT_TRUE(IsEqualGUID(seen.guid, IID_ITintra));
  EXPECT_EQ(seen.source, "TintraSrvr.Tintra.1");
  EXPECT_EQ(seen.description, kSdk + c.text);
  EXPECT_TRUE(sim.commands().empty());
  ComPtr<IKros> kros;
  EXPECT_EQ(root->get_Kros(&kros), ServerCode(401));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Configuration,
    ::testing::Values(
        Refusal{"NullText", 1, nullptr, 1, 402, "--invalid argument\n--check value"},
        Refusal{"NullTextBeforeNumber", 9, nullptr, 1, 402, "--invalid argument\n--check value"},
        Refusal{"NumberZero", 0, OLESTR("1"), 1, 407, "--invalid KRO number\n--check value"},
        Refusal{"NumberSix", 6, OLESTR("1"), 1, 407, "--invalid KRO number\n--check value"},
        Refusal{"NumberBeforePort", 6, OLESTR("1"), 256, 407, "--invalid KRO number\n--check value"},
        Refusal{"PortMinusOne", 1, OLESTR("1"), -1, 408, "--invalid RS/USB ID\n--check value"},
        Refusal{"Port256", 1, OLESTR("1"), 256, 408, "--invalid RS/USB ID\n--check value"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(RootTest, NumberTakenIsRefusedBeforeThePortAndAfterAFailedConnectItIsFree) {
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  krosim::Simulator& second = StartSim(Link::Usb, 2, InstrumentConfig(2));

  // A connect that fails (probe 1 missing from the connect string) leaves number 2 free.
  EXPECT_EQ(Configure(2, OLESTR("2"), 2), ServerCode(411));
  const test_support::ErrorSeen connect_error = TakeErrorInfo();
  EXPECT_TRUE(IsEqualGUID(connect_error.guid, IID_IKro)) << "the instrument's own report is passed on";
  EXPECT_EQ(connect_error.description, kSdk + "--Probe1 should be connected\n--check argument");
  ComPtr<IKros> none;
  EXPECT_EQ(root->get_Kros(&none), ServerCode(401));

  ASSERT_EQ(Configure(2, OLESTR("1"), 2), S_OK);
  second.clear_commands();
  // Taken: refused before the port, so even an invalid port gives 403.
  EXPECT_EQ(Configure(2, OLESTR("1"), 2), ServerCode(403));
  EXPECT_EQ(Description(), kSdk + "--duplication of name or ID,etc\n--check context");
  EXPECT_EQ(Configure(2, OLESTR("1"), 999), ServerCode(403));
  EXPECT_TRUE(second.commands().empty());
  LONG count = 0;
  EXPECT_EQ(Kros()->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(RootTest, AnInstrumentOnUsbKeepsLaterConfigurationsToUsbUnits) {
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  StartSim(Link::Usb, 4, InstrumentConfig(4));
  StartSim(Link::Serial, 5, InstrumentConfig(5));
  ASSERT_EQ(Configure(1, OLESTR("1"), 1), S_OK);
  EXPECT_EQ(Configure(2, OLESTR("1"), 5), ServerCode(408));
  EXPECT_EQ(Description(), kSdk + "--invalid RS/USB ID\n--check value");
  ASSERT_EQ(Configure(2, OLESTR("1"), 4), S_OK);
  EXPECT_EQ(TextOf(2, &IKro::get_PortID), "USB");
}

// Port 0 is always USB and teaches nothing; the first configuration on another port does. Once
// the instruments are on COM, port 3 goes straight to COM3 although USB unit 3 is there.
TEST_F(RootTest, ThePortKindIsLearnedFromTheFirstConfigurationOffPortZero) {
  StartSim(Link::Usb, 0, InstrumentConfig(1));
  StartSim(Link::Serial, 2, InstrumentConfig(2));
  krosim::Simulator& usb3 = StartSim(Link::Usb, 3, InstrumentConfig(3));
  StartSim(Link::Serial, 3, InstrumentConfig(3));
  ASSERT_EQ(Configure(1, OLESTR("1"), 0), S_OK);
  ASSERT_EQ(Configure(2, OLESTR("1"), 2), S_OK);  // no USB unit 2: COM2
  ASSERT_EQ(Configure(3, OLESTR("1"), 3), S_OK);
  EXPECT_TRUE(usb3.commands().empty());
  const char* expected[] = {"USB", "COM2", "COM3"};
  for (LONG number = 1; number <= 3; ++number) {
    EXPECT_EQ(TextOf(number, &IKro::get_PortID), expected[number - 1]) << "instrument " << number;
  }
}

TEST_F(RootTest, TheBaudRateIsCheckedOnComOnly) {
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  StartSim(Link::Serial, 7, InstrumentConfig(2));
  EXPECT_EQ(Configure(1, OLESTR("1"), 1, 1000), S_OK) << "USB ignores the rate";
  root = CreateRoot();
  EXPECT_EQ(Configure(2, OLESTR("1"), 7, 1000), ServerCode(409));
  EXPECT_EQ(Description(), kSdk + "--invalid Baudrate\n--check value");
  EXPECT_EQ(Configure(2, OLESTR("1"), 7, 9600), S_OK);
}

TEST_F(RootTest, GettersRefuseANullPointerAndAnAbsentObject) {
  EXPECT_EQ(root->get_Kros(nullptr), E_POINTER);
  EXPECT_EQ(Description(), kSdk + "--null pointer\n--check program");
  EXPECT_EQ(root->get_SingleKro(nullptr), E_POINTER);
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  ASSERT_EQ(Configure(1, OLESTR("1"), 1), S_OK);
  IKro* single = reinterpret_cast<IKro*>(static_cast<ULONG_PTR>(0x5E5E5E5E));
  EXPECT_EQ(root->get_SingleKro(&single), ServerCode(401));
  EXPECT_EQ(single, nullptr);
  EXPECT_EQ(Description(), kSdk + "--cannot execute now\n--check context");
}

TEST_F(RootTest, AutoConnectConfiguresInstrumentOneOnUsbZeroWithItsFirstProbe) {
  krosim::Simulator& sim = StartSim(Link::Usb, 0, InstrumentConfig(1, "13"));
  ASSERT_EQ(root->AutoConnect(), S_OK);
  ComPtr<IKro> single;
  ASSERT_EQ(root->get_SingleKro(&single), S_OK);
  EXPECT_EQ(NumberOf(single.Get()), 1);
  EXPECT_EQ(Instrument(1).Get(), single.Get());
  ComPtr<IProbes> probes;
  ASSERT_EQ(single->get_Probes(&probes), S_OK);
  LONG count = 0;
  EXPECT_EQ(probes->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1) << "connect string \"1\"";
  ComPtr<IProbe> probe;
  ASSERT_EQ(single->get_SingleProbe(&probe), S_OK);
  LONG probe_number = 0;
  EXPECT_EQ(probe->get_Number(&probe_number), S_OK);
  EXPECT_EQ(probe_number, 1);

  sim.clear_commands();
  EXPECT_EQ(root->AutoConnect(), ServerCode(403));
  EXPECT_EQ(Description(), kSdk + "--duplication of name or ID,etc\n--check context");
  EXPECT_TRUE(sim.commands().empty());
}

TEST_F(RootTest, AutoConnectAfterAConfigurationIsRefused) {
  StartSim(Link::Usb, 0, InstrumentConfig(1));
  StartSim(Link::Usb, 2, InstrumentConfig(2));
  ASSERT_EQ(Configure(2, OLESTR("1"), 2), S_OK);
  EXPECT_EQ(root->AutoConnect(), ServerCode(403));
  ComPtr<IKro> single;
  EXPECT_EQ(root->get_SingleKro(&single), ServerCode(401));
}

TEST_F(RootTest, AutoConnectWithoutAnInstrumentPassesTheConnectFailureOn) {
  EXPECT_EQ(root->AutoConnect(), static_cast<HRESULT>(0x8004012B));
  const test_support::ErrorSeen seen = TakeErrorInfo();
  EXPECT_TRUE(IsEqualGUID(seen.guid, IID_IKro));
  EXPECT_EQ(seen.description, "Communication Port Error\n99");
  ComPtr<IKros> kros;
  EXPECT_EQ(root->get_Kros(&kros), ServerCode(401));
}

TEST_F(RootTest, AnIdGivenBeforeTheConfigurationIsReplacedByTheDefault) {
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  StartSim(Link::Usb, 3, InstrumentConfig(3));
  ASSERT_EQ(Configure(1, OLESTR("1"), 1), S_OK);
  Bstr x(OLESTR("X"));
  ASSERT_EQ(Kros()->SetKroID(3, x), S_OK);
  ASSERT_EQ(Configure(3, OLESTR("1"), 3), S_OK);
  EXPECT_EQ(TextOf(3, &IKro::get_ID), "KRO3");
}

// The ID table stays valid for instruments a client keeps after the root and its collection are
// gone; the port is closed and its mutex freed only when the last of them goes.
TEST_F(RootTest, AnInstrumentOutlivesItsRootWithItsIds) {
  StartSim(Link::Usb, 1, InstrumentConfig(1));
  StartSim(Link::Usb, 2, InstrumentConfig(2));
  ASSERT_EQ(Configure(1, OLESTR("1"), 1), S_OK);
  ASSERT_EQ(Configure(2, OLESTR("1"), 2), S_OK);
  ComPtr<IKro> kept;
  ASSERT_EQ(Kros()->get_ItemOfNumber(1, &kept), S_OK);
  root.Reset();

  BSTR id = nullptr;
  ASSERT_EQ(kept->get_ID(&id), S_OK);
  EXPECT_EQ(TakeText(id), "KRO1");
  Bstr renamed(OLESTR("LEFT"));
  EXPECT_EQ(kept->put_ID(renamed), S_OK);
  Bstr taken(OLESTR("KRO2"));
  EXPECT_EQ(kept->put_ID(taken), ServerCode(403)) << "the table still knows instrument 2";
  ASSERT_EQ(kept->get_ID(&id), S_OK);
  EXPECT_EQ(TakeText(id), "LEFT");

  // Instrument 2 went with the collection: its port is free for a new root, instrument 1's is not.
  root = CreateRoot();
  EXPECT_EQ(Configure(2, OLESTR("1"), 2), S_OK);
  EXPECT_EQ(Configure(1, OLESTR("1"), 1), ServerCode(427));
  kept.Reset();
  EXPECT_EQ(Configure(1, OLESTR("1"), 1), S_OK);
}

}  // namespace
}  // namespace root_test
