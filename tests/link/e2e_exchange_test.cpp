// Standard exchanges against kro-sim through the real transports: every kind of link, the
// connect routine's open-close-reopen, error replies, multi-line and multi-chunk replies,
// time-outs and a late reply, the presence probe and the apartment rule.
#include <atomic>
#include <chrono>
#include <thread>

#include "e2e_fixture.h"

namespace tintra::link::test {
namespace {

using std::chrono::milliseconds;

class Exchange : public LinkTest {};

TEST_P(Exchange, OpenExchangeCloseAndReopenAsTheConnectRoutineDoes) {
  Start();
  if (!IsUsb(GetParam())) {
    EXPECT_EQ(sim->commands().front(), "A");  // the presence probe
  }
  Reply reply;
  ASSERT_EQ(Run("COM,2", reply).hr, S_OK);
  EXPECT_EQ(sim->state().remote_mode, 2);
  port.Close();
  ASSERT_EQ(port.Open(param), 0);
  ExpectIdentification();
  EXPECT_EQ(port.IsUSB(), IsUsb(GetParam()) ? 1 : 0);
  EXPECT_TRUE(reporter.reports.empty());
}

TEST_P(Exchange, ErrorReplyIsReportedWithTheInstrumentCode) {
  Start();
  sim->fail_next("MDS", "ER10");
  Reply reply;
  EXPECT_EQ(Run("MDS,1", reply).hr, static_cast<HRESULT>(0x800401FD));
  EXPECT_EQ(reporter.reports, (Reports{{500, 10}}));
}

TEST_P(Exchange, UnreadableErrorReplyIsCode99) {
  Start();
  sim->fail_next("MDS", "ERx");
  Reply reply;
  EXPECT_EQ(Run("MDS,1", reply).hr, static_cast<HRESULT>(0x80040257));
  EXPECT_EQ(reporter.reports, (Reports{{500, 99}}));
}

TEST_P(Exchange, OkWithoutDigitsGoesOn) {
  Start();
  sim->fail_next("MDS", "OK");
  Reply reply;
  EXPECT_EQ(Run("MDS,1", reply).hr, S_OK);
  EXPECT_EQ(reply.Result().ErrorFlag, 0);
  EXPECT_EQ(reply.Result().Code, 99);
  EXPECT_TRUE(reporter.reports.empty());
}

TEST_P(Exchange, ErrorReplyLeftToTheCallerWhenAsked) {
  Start();
  sim->fail_next("STR,1", "ER21");
  Reply reply;
  ExchangePolicy policy;
  policy.errorReply = ExchangePolicy::ErrorReply::Return;
  EXPECT_EQ(Run("STR,1", reply, 1, 7, policy).hr, S_OK);
  EXPECT_EQ(reply.Result().ErrorFlag, 1);
  EXPECT_EQ(reply.Result().Code, 21);
  EXPECT_TRUE(reporter.reports.empty());
}

TEST_P(Exchange, MultiLineReplyLeavesEachLinesResultToTheCaller) {
  Start();
  sim->fail_probe(3, "ER22");
  Reply reply;
  ASSERT_EQ(Run("MES", reply, 3, 3 * 30).hr, S_OK);
  EXPECT_TRUE(reporter.reports.empty());
  // Lines come last output position first: probes 5, 3, 1.
  EXPECT_EQ(reply.LineResult(0).ErrorFlag, 0);
  EXPECT_EQ(reply.LineResult(1).ErrorFlag, 1);
  EXPECT_EQ(reply.LineResult(1).Code, 22);
  EXPECT_EQ(reply.LineResult(2).ErrorFlag, 0);
  EXPECT_GT(Reply::LeadingDouble(reply.LineField(0, 1)), 0.0);
  EXPECT_GT(Reply::LeadingDouble(reply.LineField(2, 1)), 0.0);
}

TEST_P(Exchange, LongReplyArrivesInChunksOf250) {
  Start();
  sim->overlong_next("IDO", 600);
  Reply reply(751);  // ceil(600 / 250) * 250 + 1
  ASSERT_EQ(Run("IDO", reply, 1, 600).hr, S_OK);
  EXPECT_EQ(reply.Field(0), "OK00");
  // All 600 bytes arrived: "OK00," and 594 digits, the line's carriage return (now NUL) last.
  EXPECT_EQ(reply.Field(1), std::string(594, '9'));
  EXPECT_EQ(reply.FieldCount(), 2);
  ExpectIdentification();
}

TEST_P(Exchange, SilenceIsATimeOutReportedAsAPortFailure) {
  Start(kShortTimeOut);
  sim->silence_next("IDO");
  Reply reply;
  EXPECT_EQ(Run("IDO", reply).hr, E_FAIL);
  EXPECT_EQ(reporter.reports, (Reports{{200, TimeOutFailure(GetParam())}}));
  ExpectIdentification();
}

TEST_P(Exchange, PortFailureComesWithItsCodeApartFromTheResult) {
  Start(kShortTimeOut);
  Reply reply;
  ExchangePolicy quiet;
  quiet.portFailure = ExchangePolicy::PortFailure::Return;
  for (const ExchangePolicy& policy : {quiet, ExchangePolicy{}}) {
    reporter.reports.clear();
    sim->silence_next("STR");
    const ExchangeResult result = Run("STR,0", reply, 1, 7, policy);
    // The result is a failure code a client can be given; the port code is never taken for one.
    EXPECT_EQ(result.hr, E_FAIL);
    EXPECT_EQ(result.portCode, TimeOutFailure(GetParam()));
    EXPECT_TRUE(result.PortFailed());
    const bool reported = policy.portFailure == ExchangePolicy::PortFailure::Report;
    EXPECT_EQ(reporter.reports, (reported ? Reports{{200, TimeOutFailure(GetParam())}} : Reports{}));
  }
  ExpectIdentification();
}

TEST_P(Exchange, LateReplyAfterATimeOutDoesNotAnswerTheNextCommand) {
  Start(kShortTimeOut);
  sim->set_measure_ms(3 * kShortTimeOut);
  Reply reply;
  EXPECT_EQ(Run("MES", reply, 3, 90).hr, E_FAIL);
  // The measurement's reply arrives while nothing waits for it.
  ASSERT_TRUE(HostInputArrives()) << "the late reply never came";
  ExpectIdentification();
  sim->set_measure_ms(0);
  ASSERT_EQ(ExchangeWithin(port, kSafetyNetTimeOut, "MES", reply, 3, 90), 0);
  EXPECT_EQ(reply.LineResult(0).ErrorFlag, 0);
  EXPECT_EQ(reply.LineResult(2).ErrorFlag, 0);
}

TEST_P(Exchange, ReceiveHalvesReadConsecutiveRepliesOfOneCommand) {
  // A measurement is sent by one call and received by another; nothing is lost in between.
  Start();
  ASSERT_EQ(SendCommand(port, reporter, "MES").hr, S_OK);
  Reply reply;
  ASSERT_EQ(ReceiveReply(port, reporter, 3, 90, reply).hr, S_OK);
  EXPECT_EQ(reply.LineResult(0).ErrorFlag, 0);
  EXPECT_EQ(reply.LineResult(2).ErrorFlag, 0);
}

TEST_P(Exchange, OtherThreadsAreRefusedWithoutTouchingTheLink) {
  Start();
  const auto before = sim->commands().size();
  HRESULT fromOtherThread = S_OK;
  std::thread([&] {
    Reply reply;
    fromOtherThread = Run("IDO", reply).hr;
  }).join();
  EXPECT_EQ(fromOtherThread, RPC_E_WRONG_THREAD);
  EXPECT_TRUE(reporter.reports.empty());
  ExpectIdentification();
  EXPECT_EQ(sim->commands().size(), before + 1);
}

TEST_P(Exchange, DisconnectBeforeTheReplyIsAReceiveFailureAndTheLinkReopens) {
  // The hang-up ends the receive at once; the time-out only bounds a receive that misses it.
  Start();
  const std::size_t before = sim->commands().size();
  sim->disconnect_next("IDO");
  Reply reply;
  EXPECT_EQ(Run("IDO", reply).hr, E_FAIL);
  EXPECT_EQ(reporter.reports, (Reports{{200, ReceiveFailure(GetParam())}}));
  port.Close();
  // A hung-up pty is made anew at the same link path; the simulator records the command only
  // once the new line is there.
  ASSERT_TRUE(sim->wait_for_commands(before + 1, milliseconds(kSafetyNetTimeOut)));
  ASSERT_EQ(port.Open(param), 0);
  ExpectIdentification();
}

INSTANTIATE_FOR_EVERY_LINK(Exchange);

// The serial presence probe against the simulator.
struct PresenceCase {
  int okReplies;
  LONG expected;
  std::size_t probes;
};

class SerialPresence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(SerialPresence, AnInstrumentAnswersAWithInvalidCommand) {
  DeviceDir dir;
  krosim::Simulator sim;
  const CommParam param = StartLink(Link::Serial, sim, dir, kDefaultTimeOut);
  if (GetParam().okReplies > 0) sim.fail_next("A", "OK00", GetParam().okReplies);
  CCommPort port;
  EXPECT_EQ(port.Open(param), GetParam().expected);
  EXPECT_EQ(sim.commands(), std::vector<std::string>(GetParam().probes, "A"));
  if (GetParam().expected != 0) {
    // The line stays open for the next Close; it still carries exchanges.
    RecordingReporter reporter;
    Reply reply;
    EXPECT_EQ(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr, S_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SerialPresence,
                         ::testing::Values(PresenceCase{0, 0, 1}, PresenceCase{2, 0, 3},
                                           PresenceCase{4, 0, 5}, PresenceCase{5, PORT_E_RS_SEND, 5}));

TEST(SerialPresence, NoInstrumentOnTheLineTimesOutFiveTimes) {
  DeviceDir dir;
  krosim::Simulator sim;
  const CommParam param = StartLink(Link::Serial, sim, dir, 50);
  sim.silence_next("A", 5);
  CCommPort port;
  EXPECT_EQ(port.Open(param), PORT_E_RS_SEND);
  // The last probe may still be on its way to the simulator when the open gives up.
  EXPECT_TRUE(sim.wait_for_commands(5, std::chrono::milliseconds(kSafetyNetTimeOut)));
  EXPECT_EQ(sim.commands(), std::vector<std::string>(5, "A"));
}

// What the device directory maps, and what the connect routine's USB-then-COM fall-back sees.
struct MappingCase {
  const char* name;
  const char* entry;  // written into the directory before the open
  const char* text;   // entry text; nullptr: a symbolic link to `target`
  const char* target;
  bool usb;
  int number;
  LONG expected;
};

class DeviceMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DeviceMapping, AbsentOrBrokenDevicesFailTheOpenCleanly) {
  const MappingCase& c = GetParam();
  DeviceDir dir;
  if (c.entry) {
    if (c.text) {
      dir.WriteEntry(c.entry, c.text);
    } else {
      dir.LinkEntry(c.entry, c.target);
    }
  }
  CCommPort port;
  EXPECT_EQ(port.Open(InstrumentParam(c.usb ? LinkKind::Usb : LinkKind::Serial, c.number, kBaudRate)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceMapping,
    ::testing::Values(
        MappingCase{"UnmappedUsbUnit", nullptr, nullptr, nullptr, true, 1, PORT_E_USB_OPEN},
        MappingCase{"UnreachableUnixSocket", "usb1", "unix:/nonexistent/kro.sock", nullptr, true, 1, PORT_E_USB_OPEN},
        MappingCase{"UnreachableTcpPort", "usb2", "tcp:127.0.0.1:1", nullptr, true, 2, PORT_E_USB_OPEN},
        MappingCase{"TcpOffTheMachineRefused", "usb2", "tcp:192.0.2.1:4000", nullptr, true, 2, PORT_E_USB_OPEN},
        MappingCase{"GarbageAddress", "usb0", "carrier pigeon", nullptr, true, 0, PORT_E_USB_OPEN},
        MappingCase{"UsbLinkToDeviceThatIsNoTty", "usb3", nullptr, "/dev/null", true, 3, PORT_E_USB_OPEN},
        MappingCase{"MissingSerialDevice", "com5", "/nonexistent/ttyX", nullptr, false, 5, PORT_E_RS_OPEN},
        MappingCase{"SerialEntryNamesNoDevice", "com5", "unix:/tmp/x", nullptr, false, 5, PORT_E_RS_OPEN},
        MappingCase{"SerialDeviceIsNoTty", "com6", nullptr, "/dev/null", false, 6, PORT_E_RS_GET_PARAM},
        // A dangling link still overrides the default /dev/ttyS<N-1>.
        MappingCase{"DanglingSerialLink", "com1", nullptr, "/nonexistent/pts/9", false, 1, PORT_E_RS_OPEN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLine, UnsupportedCharacterFormatIsRefused) {
  DeviceDir dir;
  krosim::Simulator sim;
  CommParam param = StartLink(Link::Serial, sim, dir, kDefaultTimeOut);
  CCommPort port;
  param.BaudRate = 1000;
  EXPECT_EQ(port.Open(param), PORT_E_RS_SET_PARAM);
  param.BaudRate = 9600;
  param.StopBits = 1;  // one and a half
  EXPECT_EQ(port.Open(param), PORT_E_RS_SET_PARAM);
  EXPECT_TRUE(sim.commands().empty());
}

TEST(SerialLine, PortNamesOtherThanComAreNoDevice) {
  DeviceDir dir;
  CCommPort port;
  CommParam param = InstrumentParam(LinkKind::Serial, 1, kBaudRate);
  for (const OLECHAR* id : {OLESTR("usb"), OLESTR("COM0"), OLESTR("COM256"), OLESTR("COM01"),
                            OLESTR("/dev/null"), OLESTR("COM1x")}) {
    param.PortID = id;
    EXPECT_EQ(port.Open(param), PORT_E_RS_OPEN);
  }
}

}  // namespace
}  // namespace tintra::link::test
