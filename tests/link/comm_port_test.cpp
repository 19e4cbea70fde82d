// The port's tables over scripted transports: port codes, time-out selection, USB chunking and
// the serial presence probe.
#include <gtest/gtest.h>

#include <cstring>

#include "link/comm_port.h"
#include "scripted_transports.h"

namespace {

CommParam UsbParam(LONG unit, LONG timeOut = 15000) {
  CommParam p;
  p.PortNO = unit;
  p.PortID = OLESTR("USB");
  p.TimeOut = timeOut;
  return p;
}

CommParam SerialParam(const OLECHAR* id, LONG timeOut = 15000) {
  CommParam p;
  p.PortNO = 3;
  p.PortID = id;
  p.BaudRate = 9600;
  p.ByteSize = 7;
  p.Parity = 2;
  p.StopBits = 2;
  p.RsOpenOption = 1;
  p.TimeOut = timeOut;
  p.RsIOOption = 1;
  return p;
}

struct PortFixture : ::testing::Test {
  TransportLog log;
  ScriptedUsb* usb = nullptr;
  ScriptedSerial* serial = nullptr;
  std::unique_ptr<CCommPort> port;

  void SetUp() override {
    auto u = std::make_unique<ScriptedUsb>(log);
    auto s = std::make_unique<ScriptedSerial>(log);
    usb = u.get();
    serial = s.get();
    port = std::make_unique<CCommPort>(std::move(u), std::move(s));
  }
  // A serial open whose presence probe succeeds at once.
  void OpenSerial(LONG timeOut = 15000) {
    serial->answers.push_back({"ER10\r"});
    ASSERT_EQ(port->Open(SerialParam(OLESTR("COM3"), timeOut)), 0);
    log.calls.clear();
    log.timeouts.clear();
  }
  void OpenUsb(LONG timeOut = 15000) {
    ASSERT_EQ(port->Open(UsbParam(2, timeOut)), 0);
    log.calls.clear();
    log.timeouts.clear();
  }
};

struct OpenCase {
  const char* name;
  bool usb;
  LONG transportResult;
  LONG expected;
};

class OpenCodes : public PortFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCodes, MapTheTransportResult) {
  const OpenCase& c = GetParam();
  if (c.usb) {
    usb->openResults.push_back(c.transportResult);
    EXPECT_EQ(port->Open(UsbParam(1)), c.expected);
  } else {
    serial->openResults.push_back(c.transportResult);
    serial->answers.push_back({"ER10\r"});
    EXPECT_EQ(port->Open(SerialParam(OLESTR("COM3"))), c.expected);
  }
  if (c.expected != 0) {
    // A failed open leaves the record of the last successful one (none here).
    EXPECT_EQ(port->IsUSB(), 0);
    EXPECT_TRUE(port->Param().PortID.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenCodes,
    ::testing::Values(OpenCase{"UsbOk", true, 0, 0}, OpenCase{"UsbNoDevice", true, -1, PORT_E_USB_OPEN},
                      OpenCase{"UsbFifoSend", true, -2, PORT_E_USB_FIFO_SEND},
                      OpenCase{"UsbFifoReceive", true, -3, PORT_E_USB_FIFO_RECEIVE},
                      OpenCase{"UsbDmaSend", true, -4, PORT_E_USB_DMA_SEND},
                      OpenCase{"UsbOtherNegative", true, -5, PORT_E_USB_DMA_RECEIVE},
                      OpenCase{"UsbOtherPositive", true, 1, PORT_E_USB_DMA_RECEIVE},
                      OpenCase{"SerialOk", false, 0, 0}, OpenCase{"SerialCannotOpen", false, 1, PORT_E_RS_OPEN},
                      OpenCase{"SerialSettingsRefused", false, 6, PORT_E_RS_SET_PARAM},
                      OpenCase{"SerialGetSettings", false, 2, PORT_E_RS_GET_PARAM},
                      OpenCase{"SerialOther", false, -1, PORT_E_RS_GET_PARAM}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeOutDataCase {
  LONG timeOut;
  LONG expected;
};

class TimeOutData : public PortFixture, public ::testing::WithParamInterface<TimeOutDataCase> {};

TEST_P(TimeOutData, IsCheckedAsUnsignedBeforeAnyTransport) {
  EXPECT_EQ(port->Open(UsbParam(0, GetParam().timeOut)), GetParam().expected);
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

TEST_P(EffectiveTimeOut, UsbSendAndReceive) {
  OpenUsb();
  usb->chunks.push_back({"OK00\r"});
  char buffer[256] = {};
  ASSERT_EQ(port->Send("IDO\r", GetParam().given), 0);
  ASSERT_EQ(port->Receive(buffer, sizeof buffer, 1, 5, GetParam().given), 0);
  EXPECT_EQ(log.timeouts, (std::vector<LONG>{GetParam().used, GetParam().used}));
}

TEST_P(EffectiveTimeOut, SerialReceive) {
  OpenSerial();
  serial->answers.push_back({"OK00\r"});
  char buffer[256] = {};
  ASSERT_EQ(port->Receive(buffer, sizeof buffer, 1, 5, GetParam().given), 0);
  EXPECT_EQ(log.timeouts, (std::vector<LONG>{GetParam().used}));
}

INSTANTIATE_TEST_SUITE_P(Table, EffectiveTimeOut,
                         ::testing::Values(EffectiveCase{0, 15000}, EffectiveCase{-1, 15000},
                                           EffectiveCase{30001, 15000}, EffectiveCase{1, 1},
                                           EffectiveCase{30000, 30000}, EffectiveCase{200, 200}));

struct TransferCase {
  const char* name;
  bool usb;
  bool send;  // else receive
  LONG transportResult;
  LONG expected;
};

class TransferCodes : public PortFixture, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferCodes, MapTheTransportResult) {
  const TransferCase& c = GetParam();
  c.usb ? OpenUsb() : OpenSerial();
  char buffer[256] = {};
  if (c.send) {
    (c.usb ? usb->sendResults : serial->sendResults).push_back(c.transportResult);
    EXPECT_EQ(port->Send("IDO\r"), c.expected);
  } else if (c.usb) {
    usb->chunks.push_back({"OK00\r", c.transportResult});
    EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), c.expected);
  } else {
    serial->answers.push_back({"OK00\r", c.transportResult});
    EXPECT_EQ(port->Receive(buffer, sizeof buffer, 1, 5), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferCodes,
    ::testing::Values(TransferCase{"UsbSendOk", true, true, 4, 0}, TransferCase{"UsbSendZero", true, true, 0, 0},
                      TransferCase{"UsbSendFails", true, true, -1, PORT_E_USB_SEND},
                      TransferCase{"UsbReadFails", true, false, -7, PORT_E_USB_RECEIVE},
                      TransferCase{"SerialSendOk", false, true, 0, 0},
                      TransferCase{"SerialSendFails", false, true, 7, PORT_E_RS_SEND},
                      TransferCase{"SerialSendNotOpen", false, true, 3, PORT_E_RS_CLOSED},
                      TransferCase{"SerialSendOther", false, true, -1, PORT_E_RS_CLOSED},
                      TransferCase{"SerialReceiveOk", false, false, 0, 0},
                      TransferCase{"SerialReceiveFails", false, false, 8, PORT_E_RS_RECEIVE},
                      TransferCase{"SerialReceiveNotOpen", false, false, 4, PORT_E_RS_CLOSED},
                      TransferCase{"SerialReceiveTimeOut", false, false, 5, PORT_E_RS_TIMEOUT},
                      TransferCase{"SerialReceiveOther", false, false, 1, PORT_E_RS_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChunkCase {
  const char* name;
  LONG byteCount;
  std::vector<std::string> chunks;
  std::vector<std::ptrdiff_t> offsets;  // where each chunk was read
  std::string expected;                 // buffer start after the receive
};

class UsbChunks : public PortFixture, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(UsbChunks, ReadAtMultiplesOf250AndEndWithCarriageReturn) {
  const ChunkCase& c = GetParam();
  OpenUsb();
  for (const auto& chunk : c.chunks) usb->chunks.push_back({chunk});
  // Room as the callers give it: ceil(byteCount / 250) * 250 + 1, then a guard.
  std::vector<char> buffer(1024, 'x');
  log.base = buffer.data();
  const std::size_t capacity = static_cast<std::size_t>((c.byteCount + 249) / 250 * 250 + 1);
  ASSERT_EQ(port->Receive(buffer.data(), capacity, 1, c.byteCount), 0);
  EXPECT_EQ(log.chunkOffsets, c.offsets);
  EXPECT_EQ(log.chunkMax, std::vector<LONG>(c.offsets.size(), 250));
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
  usb->chunks.push_back({std::string(250, 'a')});
  usb->chunks.push_back({"", -1});
  usb->chunks.push_back({"never read"});
  std::vector<char> buffer(751, 'x');
  EXPECT_EQ(port->Receive(buffer.data(), buffer.size(), 1, 700), PORT_E_USB_RECEIVE);
  EXPECT_EQ(std::string(buffer.data(), 251), std::string(250, 'a') + "x");
  EXPECT_EQ(usb->chunks.size(), 1u);
}

TEST_F(PortFixture, UsbReplyLongerThanTheCallersBufferIsAReceiveFailure) {
  OpenUsb();
  usb->chunks.push_back({std::string(200, 'a') + "\r"});
  std::vector<char> buffer(128, 'x');
  // The caller has room for 64 bytes only.
  EXPECT_EQ(port->Receive(buffer.data(), 64, 1, 5), PORT_E_USB_RECEIVE);
  EXPECT_EQ(log.chunkMax, (std::vector<LONG>{63}));  // one byte stays for the carriage return
  EXPECT_TRUE(std::all_of(buffer.begin() + 64, buffer.end(), [](char b) { return b == 'x'; }));
}

TEST_F(PortFixture, UsbByteCountBeyondTheBufferFailsBeforeReadingPastIt) {
  OpenUsb();
  usb->chunks.push_back({std::string(250, 'a')});
  usb->chunks.push_back({std::string(250, 'b')});
  std::vector<char> buffer(300, 'x');
  EXPECT_EQ(port->Receive(buffer.data(), 256, 1, 500), PORT_E_USB_RECEIVE);
  EXPECT_TRUE(std::all_of(buffer.begin() + 256, buffer.end(), [](char b) { return b == 'x'; }));
}

struct ProbeCase {
  const char* name;
  std::vector<ScriptedSerial::Answer> answers;
  std::vector<LONG> sendResults;
  LONG expected;
  int sends;
};

class PresenceProbe : public PortFixture, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PresenceProbe, SendsAUntilInvalidCommandAtMostFiveTimes) {
  const ProbeCase& c = GetParam();
  for (const auto& a : c.answers) serial->answers.push_back(a);
  for (LONG r : c.sendResults) serial->sendResults.push_back(r);
  EXPECT_EQ(port->Open(SerialParam(OLESTR("COM3"))), c.expected);
  std::vector<std::string> expectedSends(static_cast<std::size_t>(c.sends), "rs.send COM3 A\r 1");
  std::vector<std::string> sends;
  for (const auto& call : log.calls) {
    if (call.starts_with("rs.send")) sends.push_back(call);
    EXPECT_NE(call, "rs.close COM3");  // the port stays open either way
  }
  EXPECT_EQ(sends, expectedSends);
  for (std::size_t cap : log.capacities) EXPECT_EQ(cap, 256u);
  // The new parameters are stored even when no instrument answered.
  EXPECT_EQ(port->IsUSB(), 0);
  EXPECT_EQ(port->Param().PortID, OLESTR("COM3"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PresenceProbe,
    ::testing::Values(
        ProbeCase{"FirstAttempt", {{"ER10\r"}}, {}, 0, 1},
        ProbeCase{"ThirdAttempt", {{"OK00\r"}, {"ER11\r"}, {"ER10\r"}}, {}, 0, 3},
        ProbeCase{"FiveOkReplies", {{"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"OK00\r"}, {"ER10\r"}}, {},
                  PORT_E_RS_SEND, 5},
        ProbeCase{"CodeTenCountsWhateverTheFlag", {{"OK10\r"}}, {}, 0, 1},
        ProbeCase{"ReceiveFailuresAreAttempts", {{"", RS_TIMEOUT}, {"", RS_RECEIVE_FAILED}, {"ER10\r"}}, {}, 0, 3},
        ProbeCase{"SendFailuresAreAttempts", {{"ER10\r"}}, {7, 7, 7, 7}, 0, 5},
        ProbeCase{"SendNeverWorks", {}, {7, 7, 7, 7, 7}, PORT_E_RS_SEND, 5},
        ProbeCase{"LeadingBlankIsNoReply", {{" ER10\r"}, {"ER10\r"}}, {}, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortFixture, SerialOpenPassesTheRecordUnchanged) {
  serial->answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(SerialParam(OLESTR("COM3"))), 0);
  EXPECT_EQ(log.calls.front(), "rs.open COM3 9600 722 1");
  EXPECT_EQ(log.calls[2], "rs.receive COM3 1 1");
}

TEST_F(PortFixture, LowerCaseUsbIsASerialPortName) {
  serial->answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(SerialParam(OLESTR("usb"))), 0);
  EXPECT_EQ(log.calls.front(), "rs.open usb 9600 722 1");
  EXPECT_EQ(port->IsUSB(), 0);
}

TEST_F(PortFixture, SerialNameIsConvertedToTheAnsiCodePage) {
  serial->answers.push_back({"ER10\r"});
  ASSERT_EQ(port->Open(SerialParam(OLESTR("COM\u00e9"))), 0);
  EXPECT_EQ(log.calls.front(), "rs.open COM\xe9 9600 722 1");
}

TEST_F(PortFixture, CloseUsesTheTransportOfTheLastSuccessfulOpen) {
  OpenUsb();
  serial->openResults.push_back(RS_OPEN_FAILED);
  EXPECT_EQ(port->Open(SerialParam(OLESTR("COM3"))), PORT_E_RS_OPEN);
  EXPECT_EQ(port->IsUSB(), 1);
  EXPECT_EQ(port->Param().PortID, OLESTR("USB"));
  port->Close();
  port->Close();  // a second close calls the transport again
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rs.open COM3 9600 722 1", "usb.close 2", "usb.close 2"}));
}

TEST_F(PortFixture, SerialCloseNamesThePort) {
  OpenSerial();
  port->Close();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rs.close COM3"}));
}

TEST_F(PortFixture, NeverOpenedPortClosesAnEmptySerialNameWhenDestroyed) {
  port.reset();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rs.close "}));
}

TEST_F(PortFixture, SendPassesTheLengthWithoutTheNul) {
  OpenUsb(200);
  ASSERT_EQ(port->Send("COM,2\r"), 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"usb.send 2 COM,2\r"}));
}

TEST_F(PortFixture, GetPortIDCopiesTheCurrentID) {
  OpenSerial();
  BSTR id = nullptr;
  ASSERT_EQ(port->GetPortID(&id), S_OK);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(std::basic_string<OLECHAR>(id, SysStringLen(id)), OLESTR("COM3"));
  SysFreeString(id);
  EXPECT_EQ(port->GetPortID(nullptr), E_POINTER);
}

}  // namespace
