// The port over scripted devices: what it opens and with which record, time-out selection, USB
// chunking, the serial presence probe and the codes of a link that is not open.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/comm_port.h"
#include "scripted_devices.h"

namespace tintra::link {
namespace {

using test::Script;

// The records are built by InstrumentParam, so these tests open with the same line settings as an
// instrument's own record.
CommParam Usb(LONG unit, LONG timeOut = kDefaultTimeOut) { return InstrumentParam(LinkKind::Usb, unit, 9600, timeOut); }

// Only PortID is replaced; the number stays 3 whatever name is given. The name therefore has to
// come from PortID when a test sees "rs.open usb" in the log.
CommParam Serial(const OLECHAR* id, LONG timeOut = kDefaultTimeOut) {
  CommParam p = InstrumentParam(LinkKind::Serial, 3, 9600, timeOut);
  p.PortID = id;
  return p;
}

// The port is declared last so that it is destroyed first: its destructor can still close a link,
// and that call is written to the log.
struct PortFixture : ::testing::Test {
  Script script;
  test::DeviceLog log;
  std::unique_ptr<CCommPort> port = std::make_unique<CCommPort>(std::make_unique<test::ScriptedDevices>(script, log));

  // A serial open whose presence probe succeeds at once.
  void OpenSerial(LONG timeOut = kDefaultTimeOut) {
    // Queued before the open, because the presence probe runs inside Open and takes its reply from
    // this script.
    script.answers.push_back({"ER10\r"});
    ASSERT_EQ(port->Open(Serial(OLESTR("COM3"), timeOut)), 0);
    // Clearing the log drops the open and probe calls, so tests compare only what happens
    // afterwards.
    log = {};
  }
  void OpenUsb(LONG timeOut = kDefaultTimeOut) {
    ASSERT_EQ(port->Open(Usb(2, timeOut)), 0);
    log = {};
  }
};

struct OpenCase {
  const char* name;
  bool usb;
  LONG deviceCode;  // 0: opens; USB: any other value is an absent unit
  LONG expected;
};

class OpenCodes : public PortFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCodes, FailedOpenKeepsTheRecordOfTheLastSuccessfulOne) {
  const OpenCase& c = GetParam();
  if (c.usb) {
    script.usbOpens.push_back(c.deviceCode == 0);
    EXPECT_EQ(port->Open(Usb(1)), c.expected);
  } else {
    script.serialOpens.push_back(c.deviceCode);
    // Queued for failing opens too; it matters only when the device opens and the probe runs.
    script.answers.push_back({"ER10\r"});
    EXPECT_EQ(port->Open(Serial(OLESTR("COM3"))), c.expected);
  }
  // The port is new, so after a failure it must still show its initial record. In UsbAbsent a
  // record stored too early would make IsUSB return 1 and PortID read "USB".
  if (c.expected != 0) {
    EXPECT_EQ(port->IsUSB(), 0);  // none here
    EXPECT_TRUE(port->Param().PortID.empty());
  } else {
    EXPECT_EQ(port->IsUSB(), c.usb ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenCodes,
    ::testing::Values(OpenCase{"UsbOk", true, 0, 0}, OpenCase{"UsbAbsent", true, 1, PORT_E_USB_OPEN},
                      OpenCase{"SerialOk", false, 0, 0},
                      OpenCase{"SerialCannotOpen", false, PORT_E_RS_OPEN, PORT_E_RS_OPEN},
                      OpenCase{"SerialSettingsRefused", false, PORT_E_RS_SET_PARAM, PORT_E_RS_SET_PARAM},
                      OpenCase{"SerialSettingsUnreadable", false, PORT_E_RS_GET_PARAM, PORT_E_RS_GET_PARAM}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeOutDataCase {
  LONG timeOut;
  LONG expected;
};

class TimeOutData : public PortFixture, public ::testing::WithParamInterface<TimeOutDataCase> {};

// As an unsigned 32-bit value -1 becomes 4294967295, which is above the limit of 30000, so one
// upper-bound check also refuses negatives. Zero is accepted here, and the empty log shows that a
// refusal comes before the device is opened.
TEST_P(TimeOutData, IsCheckedAsUnsignedBeforeAnyDevice) {
  EXPECT_EQ(port->Open(Usb(0, GetParam().timeOut)), GetParam().expected);
  if (GetParam().expected == PORT_E_TIMEOUT_DATA) {
    EXPECT_TRUE(log.calls.empty());
  } else {
    EXPECT_EQ(log.calls, (std::vector<std::string>{"usb.open 0"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TimeOutData,
                         ::testing::Values(TimeOutDataCase{30000, 0}, TimeOutDataCase{0, 0},
                                           TimeOutDataCase{30001, PORT_E_TIMEOUT_DATA},
                                           TimeOutDataCase{-1, PORT_E_TIMEOUT_DATA},
                                           TimeOutDataCase{-30000, PORT_E_TIMEOUT_DATA}));

struct EffectiveCase {
  LONG given;
  LONG used;  // with a stored TimeOut of 15000
};

class EffectiveTimeOut : public PortFixture, public ::testing::WithParamInterface<EffectiveCase> {};

// A per-call time-out counts only from 1 to 30000; anything else falls back to the one stored by
// Open. So 0 and 30001 both give 15000, while the limits 1 and 30000 are used as given. The log
// holds two entries, one for the send and one for the receive.
TEST_P(EffectiveTimeOut, UsbSendAndReceive) {
  OpenUsb();
  script.chunks.push_back({"OK00\r"});
  char buffer[256] = {};
  ASSERT_EQ(port->Send("IDO\r", GetParam().given), 0);
  ASSERT_EQ(port->Receive(buffer, sizeof buffer, 1, 5, GetParam().given), 0);
  EXPECT_EQ(log.timeouts, (std::vector<LONG>{GetParam().used, GetParam().used}));
}

TEST_P(EffectiveTimeOut, SerialReceive) {
  OpenSerial();
  script.answers.push_back({"OK00\r"});
  char buffer[256] = {};
  ASSERT_EQ(port->Receive(buffer, sizeof buffer, 1, 5, GetParam().given), 0);
  EXPECT_EQ(log.timeouts, (std::vector<LONG>{GetParam().used}));
}

INSTANTIATE_TEST_SUITE_P(Table, EffectiveTimeOut,
                         ::testing::Values(EffectiveCase{0, 15000}, EffectiveCase{-1, 15000},
                                           EffectiveCase{30001, 15000}, EffectiveCase{1, 1},
                                           EffectiveCase{30000, 30000}, EffectiveCase{200, 200}));

TEST_F(PortFixture, UsbTransferFailuresHaveTheirCodes) {
  OpenUsb();
  char buffer[256] = {};
  // One entry is used up per send: the first succeeds and the second fails, which the port turns
  // into its own USB code.
  script.usbSends = {true, false};
  EXPECT_EQ(port->Send("IDO\r"), 0);
  EXPECT_EQ(port->Send("IDO\r"), PORT_E_USB_SEND);
  // The flag makes this a failed transfer. An empty chunk without it is a success, as the
  // NothingDelivered case shows.
  script.chunks.push_back({"", true});
  EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), PORT_E_USB_RECEIVE);
}

TEST_F(PortFixture, SerialCodesAreTheLinksOwn) {
  OpenSerial();
  char buffer[256] = {};
  script.serialSends.push_back(PORT_E_RS_SEND);
  EXPECT_EQ(port->Send("IDO\r"), PORT_E_RS_SEND);
  // The scripted reply is complete each time, yet a non-zero code still comes back unchanged: the
  // code decides, not the bytes received.
  for (LONG code : {LONG{0}, PORT_E_RS_RECEIVE, PORT_E_RS_TIMEOUT}) {
    script.answers.push_back({"OK00\r", code});
    EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), code);
  }
}

struct ClosedCase {
  const char* name;
  bool usb;
  LONG sendCode;
  LONG receiveCode;
};

class ClosedLink : public PortFixture, public ::testing::WithParamInterface<ClosedCase> {};

// Close ends the link but the port still knows its kind, so a closed USB link answers with the USB
// transfer codes and a closed serial link with PORT_E_RS_CLOSED.
TEST_P(ClosedLink, SendAndReceiveFailWithoutTouchingADevice) {
  GetParam().usb ? OpenUsb() : OpenSerial();
  port->Close();
  log = {};
  char buffer[256] = {};
  EXPECT_EQ(port->Send("IDO\r"), GetParam().sendCode);
  EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), GetParam().receiveCode);
  EXPECT_TRUE(log.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedLink,
                         ::testing::Values(ClosedCase{"Usb", true, PORT_E_USB_SEND, PORT_E_USB_RECEIVE},
                                           ClosedCase{"Serial", false, PORT_E_RS_CLOSED, PORT_E_RS_CLOSED}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortFixture, NeverOpenedPortIsASerialPortThatIsNotOpen) {
  char buffer[256] = {};
  EXPECT_EQ(port->Send("IDO\r"), PORT_E_RS_CLOSED);
  EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), PORT_E_RS_CLOSED);
  // Destroying a port that never opened anything must not log a close.
  port.reset();
  EXPECT_TRUE(log.calls.empty());
}

struct ChunkCase {
  const char* name;
  LONG byteCount;
  std::vector<std::string> chunks;
  std::vector<std::ptrdiff_t> offsets;  // where each chunk was read
  std::string expected;                 // buffer start after the receive
};

class UsbChunks : public PortFixture, public ::testing::WithParamInterface<ChunkCase> {};

// The number of reads is byteCount / 250 rounded up: 250 gives one, 251 two and 501 three. A
// carriage return is added only when the received data does not already end in one; with nothing
// delivered it becomes the first byte.
TEST_P(UsbChunks, ReadAtMultiplesOf250AndEndWithCarriageReturn) {
  const ChunkCase& c = GetParam();
  OpenUsb();
  for (const auto& chunk : c.chunks) script.chunks.push_back({chunk});
  // Room as the callers give it: ceil(byteCount / 250) * 250 + 1, then a guard.
  std::vector<char> buffer(1024, 'x');
  log.base = buffer.data();
  // The extra byte is room for an added carriage return. For 5 the sum is 254 / 250 = 1 chunk and
  // 251 bytes; for 300 it is 549 / 250 = 2 chunks and 501 bytes.
  const std::size_t capacity = static_cast<std::size_t>((c.byteCount + 249) / 250 * 250 + 1);
  ASSERT_EQ(port->Receive(buffer.data(), capacity, 1, c.byteCount), 0);
  EXPECT_EQ(log.chunkOffsets, c.offsets);
  // Every read asks for a full 250 bytes, even when byteCount is 5 or the last chunk needs only
  // one.
  EXPECT_EQ(log.chunkMax, std::vector<LONG>(c.offsets.size(), 250));
  // Where an expected text ends in 'x', that untouched fill byte proves nothing was written after
  // the carriage return.
  EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end(),
                          [](char b) { return b == 'x'; }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbChunks,
    ::testing::Values(
        ChunkCase{"EndsInCarriageReturn", 5, {"OK\r"}, {0}, "OK\rx"},
        ChunkCase{"CarriageReturnAdded", 5, {"OK0"}, {0}, "OK0\rx"},
        ChunkCase{"NothingDelivered", 5, {""}, {0}, "\rx"},
        ChunkCase{"ExactlyOneChunk", 250, {std::string(249, 'a') + "\r"}, {0}, std::string(249, 'a') + "\rx"},
        ChunkCase{"SecondChunkAt250", 251, {std::string(250, 'a'), "b\r"}, {0, 250},
                  std::string(250, 'a') + "b\rx"},
        ChunkCase{"ThreeChunks", 501, {std::string(250, 'a'), std::string(250, 'b'), "c"}, {0, 250, 500},
                  std::string(250, 'a') + std::string(250, 'b') + "c\r"},
        // A short first chunk still puts the second at 250; the carriage return goes after
        // the summed count, into the gap the short chunk left.
        ChunkCase{"ShortFirstChunk", 300, {"OK00\r", "ab"}, {0, 250}, "OK00\rxx\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortFixture, FailedSecondChunkEndsAtOnceKeepingTheFirst) {
  OpenUsb();
  script.chunks.push_back({std::string(250, 'a')});
  script.chunks.push_back({"", true});
  script.chunks.push_back({"never read"});
  // 700 bytes need three chunks, so the caller's room is 3 * 250 + 1 = 751.
  std::vector<char> buffer(751, 'x');
  EXPECT_EQ(port->Receive(buffer.data(), buffer.size(), 1, 700), PORT_E_USB_RECEIVE);
  // Index 250 still holds the fill byte: the failure returns before a carriage return is added.
  EXPECT_EQ(std::string(buffer.data(), 251), std::string(250, 'a') + "x");
  EXPECT_EQ(script.chunks.size(), 1u);
}

TEST_F(PortFixture, UsbReplyLongerThanTheCallersBufferIsAReceiveFailure) {
  OpenUsb();
  script.chunks.push_back({std::string(200, 'a') + "\r"});
  // The vector is larger than the 64 bytes the port is told about, so a write past the limit would
  // show up as a changed fill byte within memory the test owns.
  std::vector<char> buffer(128, 'x');
  // The caller has room for 64 bytes only.
  EXPECT_EQ(port->Receive(buffer.data(), 64, 1, 5), PORT_E_USB_RECEIVE);
  EXPECT_EQ(log.chunkMax, (std::vector<LONG>{63}));  // one byte stays for the carriage return
  EXPECT_TRUE(std::all_of(buffer.begin() + 64, buffer.end(), [](char b) { return b == 'x'; }));
}

TEST_F(PortFixture, UsbByteCountBeyondTheBufferFailsBeforeReadingPastIt) {
  OpenUsb();
  script.chunks.push_back({std::string(250, 'a')});
  script.chunks.push_back({std::string(250, 'b')});
  std::vector<char> buffer(300, 'x');
  // Two chunks are due, but after the first only 6 of the 256 bytes remain, so the second chunk of
  // 250 cannot fit.
  EXPECT_EQ(port->Receive(buffer.data(), 256, 1, 500), PORT_E_USB_RECEIVE);
  EXPECT_TRUE(std::all_of(buffer.begin() + 256, buffer.end(), [](char b) { return b == 'x'; }));
}

struct ProbeCase {
  const char* name;
  std::vector<Script::Answer> answers;
  // Codes for the first sends in order; sends after the list runs out succeed.
  std::vector<LONG> sendCodes;
  LONG expected;
  int sends;
};

class PresenceProbe : public PortFixture, public ::testing::WithParamInterface<ProbeCase> {};

// A failed send uses up an attempt without a receive. In SendFailuresAreAttempts four sends fail
// and the single ER10 is still there for the fifth; had the first attempt read it, the probe would
// have ended after one send.
TEST_P(PresenceProbe, SendsAUntilInvalidCommandAtMostFiveTimes) {
  const ProbeCase& c = GetParam();
  for (const auto& a : c.answers) script.answers.push_back(a);
  for (LONG code : c.sendCodes) script.serialSends.push_back(code);
  EXPECT_EQ(port->Open(Serial(OLESTR("COM3"))), c.expected);
  std::vector<std::string> expectedSends(static_cast<std::size_t>(c.sends), "rs.send COM3 A\r 1");
  std::vector<std::string> sends;
  for (const auto& call : log.calls) {
    if (call.starts_with("rs.send")) sends.push_back(call);
    EXPECT_NE(call, "rs.close COM3");  // the port stays open either way
  }
  EXPECT_EQ(sends, expectedSends);
  // Each probe receive offers a buffer of 256 bytes.
  for (std::size_t cap : log.capacities) EXPECT_EQ(cap, 256u);
  // The new parameters are stored even when no instrument answered.
  EXPECT_EQ(port->IsUSB(), 0);
  EXPECT_EQ(port->Param().PortID, OLESTR("COM3"));
}

// Only the code 10 ends the probe: OK00 and ER11 lead to another attempt, while OK10 is accepted
// although its flag says OK. In FiveOkReplies the sixth answer, ER10, is never reached, because
// the limit is five sends.
INSTANTIATE_TEST_SUITE_P(
    Table, PresenceProbe,
    ::testing::Values(
        ProbeCase{"FirstAttempt", {{"ER10\r"}}, {}, 0, 1},
        ProbeCase{"ThirdAttempt", {{"OK00\r"}, {"ER11\r"}, {"ER10\r"}}, {}, 0, 3},
        ProbeCase{"FiveOkReplies", {{"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"ER10\r"}}, {},
                  PORT_E_RS_SEND, 5},
        ProbeCase{"CodeTenCountsWhateverTheFlag", {{"OK10\r"}}, {}, 0, 1},
        ProbeCase{"ReceiveFailuresAreAttempts",
                  {{"", PORT_E_RS_TIMEOUT}, {"", PORT_E_RS_RECEIVE}, {"ER10\r"}}, {}, 0, 3},
        ProbeCase{"SendFailuresAreAttempts", {{"ER10\r"}},
                  {PORT_E_RS_SEND, PORT_E_RS_SEND, PORT_E_RS_SEND, PORT_E_RS_SEND}, 0, 5},
        ProbeCase{"SendNeverWorks", {}, std::vector<LONG>(5, PORT_E_RS_SEND), PORT_E_RS_SEND, 5},
        ProbeCase{"LeadingBlankIsNoReply", {{" ER10\r"}, {"ER10\r"}}, {}, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortFixture, SerialOpenPassesTheRecordUnchanged) {
  script.answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(Serial(OLESTR("COM3"))), 0);
  EXPECT_EQ(log.calls.front(), "rs.open COM3 9600 722 1");
  // Index 2 is the first receive, after the open and the first probe send.
  EXPECT_EQ(log.calls[2], "rs.receive COM3 1 1");
}

// The serial name is made from the number, 17 giving COM17, while the USB name is the same text
// for any unit. An omitted time-out becomes 15000; a given one is kept.
TEST_F(PortFixture, InstrumentRecordsNameTheirPort) {
  const CommParam serial = InstrumentParam(LinkKind::Serial, 17, 4800);
  EXPECT_EQ(serial.PortID, OLESTR("COM17"));
  EXPECT_EQ(serial.PortNO, 17);
  EXPECT_EQ(serial.TimeOut, 15000);
  const CommParam usb = InstrumentParam(LinkKind::Usb, 4, 4800, 200);
  EXPECT_EQ(usb.PortID, OLESTR("USB"));
  EXPECT_EQ(usb.TimeOut, 200);
  // Both carry the instrument's line settings: the connect routine falls back from one to the
  // other with the same record.
  for (const CommParam& p : {serial, usb}) {
    EXPECT_EQ(p.BaudRate, 4800);
    EXPECT_EQ(p.ByteSize, 7);
    EXPECT_EQ(p.Parity, 2);
    EXPECT_EQ(p.StopBits, 2);
    EXPECT_EQ(p.RsOpenOption, 1);
    EXPECT_EQ(p.RsIOOption, 1);
  }
}

// The comparison with "USB" is case-sensitive, so "usb" goes to the serial device and is probed
// like any COM port.
TEST_F(PortFixture, LowerCaseUsbIsASerialPortName) {
  script.answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(Serial(OLESTR("usb"))), 0);
  EXPECT_EQ(log.calls.front(), "rs.open usb 9600 722 1");
  EXPECT_EQ(port->IsUSB(), 0);
}

TEST_F(PortFixture, SerialNameIsConvertedToTheAnsiCodePage) {
  script.answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(Serial(OLESTR("COM\u00e9"))), 0);
  // One wide character becomes the single byte E9. The space after the escape also ends it; a hex
  // digit there would be read as part of the same escape.
  EXPECT_EQ(log.calls.front(), "rs.open COM\xe9 9600 722 1");
}

// A failed serial open leaves the USB record in force, so Close still goes to unit 2.
TEST_F(PortFixture, CloseClosesTheLinkOfTheLastSuccessfulOpen) {
  OpenUsb();
  script.serialOpens.push_back(PORT_E_RS_OPEN);
  EXPECT_EQ(port->Open(Serial(OLESTR("COM3"))), PORT_E_RS_OPEN);
  EXPECT_EQ(port->IsUSB(), 1);
  EXPECT_EQ(port->Param().PortID, OLESTR("USB"));
  port->Close();
  port->Close();  // a second close finds nothing open
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rs.open COM3 9600 722 1", "usb.close 2"}));
}

TEST_F(PortFixture, OpenDoesNotCloseTheLinkOfTheOtherKind) {
  OpenSerial();
  OpenUsb();
  port->Close();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"usb.close 2"}));
  port.reset();  // the serial link stays open until the port goes
  // OpenUsb cleared the log, so a serial close during that open would have gone unseen there; this
  // close at destruction proves the line was still open.
  EXPECT_EQ(log.calls.back(), "rs.close COM3");
}

TEST_F(PortFixture, SendPassesTheLengthWithoutTheNul) {
  OpenUsb(200);
  ASSERT_EQ(port->Send("COM,2\r"), 0);
  // The logged text is the six characters of the command; a counted NUL would make it longer and
  // the comparison fail.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"usb.send 2 COM,2\r"}));
}

TEST_F(PortFixture, GetPortIDCopiesTheCurrentID) {
  OpenSerial();
  BSTR id = nullptr;
  ASSERT_EQ(port->GetPortID(&id), S_OK);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(std::basic_string<OLECHAR>(id, SysStringLen(id)), OLESTR("COM3"));
  // The caller owns the returned string and must free it; a null out-pointer gives E_POINTER
  // instead.
  SysFreeString(id);
  EXPECT_EQ(port->GetPortID(nullptr), E_POINTER);
}

}  // namespace
}  // namespace tintra::link
