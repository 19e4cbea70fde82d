// Bad replies on every link: each costs a clean port code or error reply, never a crash, a hang
// past the time-out or a write out of bounds, and the next exchange is sound again.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "e2e_fixture.h"
#include "unix_peer.h"

namespace tintra::link::test {
namespace {

using test_support::UnixPeer;

using namespace std::string_literals;

// What a link makes of a bad reply: the exchange's result and its report.
struct Outcome {
  HRESULT hr;
  Reports reports;
};

Outcome PortFailure(LONG code) { return {E_FAIL, {{200, code}}}; }
const Outcome kSuccess{S_OK, {}};
const Outcome kUnreadable{static_cast<HRESULT>(0x80040257), {{500, 99}}};

struct BadReplyCase {
  const char* name;
  std::string bytes;
  // Serial and a USB tty have no transfers, so a line without its carriage return never ends;
  // a socket transfer ends by its length, and the port supplies the carriage return.
  Outcome serial, socket, tty;
};

// LinkTest takes its link from GetParam(); this suite carries a pair, so it opens by hand.
class BadReplyOnLink : public ::testing::TestWithParam<std::tuple<Link, BadReplyCase>> {
 protected:
  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> sim = std::make_unique<krosim::Simulator>();
  CCommPort port;
  RecordingReporter reporter;
};

TEST_P(BadReplyOnLink, CostsACleanCodeAndTheNextExchangeIsSound) {
  const auto& [link, c] = GetParam();
  // Serial lines and ttys have nothing but the carriage return to end a reply: without one the
  // receive ends at its time-out, which is kept short for those cases only.
  const bool endsByTimeOut = (link == Link::Serial || link == Link::UsbTty) && c.bytes.find('\r') == std::string::npos;
  std::string hostEnd;
  const CommParam param = StartLink(link, *sim, dir, endsByTimeOut ? 200 : 15000, &hostEnd);
  ASSERT_EQ(OpenPort(port, param), 0);
  sim->garbage_next("IDO", c.bytes);
  const Outcome& expected = link == Link::Serial ? c.serial : link == Link::UsbTty ? c.tty : c.socket;
  Reply reply;
  ASSERT_EQ(SendCommand(port, reporter, "IDO").hr, S_OK);
  // The time-out starts once the bad reply is there, so that all of it is taken by this receive
  // and none is left to arrive after the next command.
  if (endsByTimeOut) {
    ASSERT_TRUE(AwaitHostInput(hostEnd, kSafetyNetTimeOut));
  }
  EXPECT_EQ(ReceiveReply(port, reporter, 1, 5, reply).hr, expected.hr);
  EXPECT_EQ(reporter.reports, expected.reports);

  Reply next;
  ASSERT_EQ(ExchangeWithin(port, kSafetyNetTimeOut, "IDO", next), 0);
  EXPECT_EQ(next.Field(0), "OK00");
  EXPECT_EQ(next.Field(1), "Kro-B2");
}

const BadReplyCase kBadReplies[] = {
    {"Garbage", "\x01\x7f\xfe\xff~~"s, PortFailure(PORT_E_RS_TIMEOUT), kUnreadable, PortFailure(PORT_E_USB_RECEIVE)},
    {"GarbageLine", "\x01\x7f\xfe\xff~~\r"s, kUnreadable, kUnreadable, kUnreadable},
    {"Nuls", "\0\0\0\0\r"s, kUnreadable, kUnreadable, kUnreadable},
    {"NulsInsideAGoodReply", "OK00\0\0Kro\r"s, kSuccess, kSuccess, kSuccess},
    {"MissingCarriageReturn", "OK00,Kro-B2", PortFailure(PORT_E_RS_TIMEOUT), kSuccess,
     PortFailure(PORT_E_USB_RECEIVE)},
    {"LineFeedOnly", "OK00\n", PortFailure(PORT_E_RS_TIMEOUT), kSuccess, PortFailure(PORT_E_USB_RECEIVE)},
    // Longer than the 256-byte buffer: serial fails the receive; USB reads the one chunk of
    // 250 bytes its byte count asks for, which fits.
    {"OverlongLine", "OK00," + std::string(400, '7') + "\r", PortFailure(PORT_E_RS_RECEIVE), kSuccess, kSuccess},
    {"ExtraLines", "OK00,Kro-B2\rOK00,spare\rER99\r", kSuccess, kSuccess, kSuccess},
};

std::vector<std::tuple<Link, BadReplyCase>> AllBadReplies() {
  std::vector<std::tuple<Link, BadReplyCase>> all;
  for (Link link : {Link::Serial, Link::UsbUnix, Link::UsbTcp, Link::UsbTty}) {
    for (const auto& c : kBadReplies) all.emplace_back(link, c);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, BadReplyOnLink, ::testing::ValuesIn(AllBadReplies()),
                         [](const auto& info) {
                           return LinkName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class TooLong : public LinkTest {};

TEST_P(TooLong, ReplyLongerThanTheCallersBufferIsAReceiveFailureNotAnOverflow) {
  Start();
  sim->overlong_next("IDO", 600);
  // A buffer smaller than the reply, with guard bytes behind it that must stay as they are.
  Reply reply(64);
  EXPECT_EQ(Run("IDO", reply, 1, 600).hr, E_FAIL);
  EXPECT_EQ(reporter.reports, (Reports{{200, ReceiveFailure(GetParam())}}));
  ExpectIdentification();
}

TEST_P(TooLong, OverlongLineAsTheSimulatorSendsIt) {
  Start();
  sim->overlong_next("IDO", 600);
  Reply reply;
  const HRESULT hr = Run("IDO", reply).hr;
  if (IsUsb(GetParam())) {
    EXPECT_EQ(hr, S_OK);  // the first 250 bytes, as the byte count asks
  } else {
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(reporter.reports, (Reports{{200, PORT_E_RS_RECEIVE}}));
  }
  ExpectIdentification();
}

INSTANTIATE_FOR_EVERY_LINK(TooLong);

// A peer that answers the presence probe and then hangs up in the middle of the next reply; the
// simulator only drops a link before replying.
TEST(DisconnectMidReply, SerialLineHangsUp) {
  DeviceDir dir;
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  dir.LinkEntry("com2", name);
  std::thread peer([&] {
    std::string in;
    char c;
    while (read(master, &c, 1) == 1) {
      in += c;
      if (in == "A\r") {
        (void)!write(master, "ER10\r", 5);
        in.clear();
      } else if (in == "IDO\r") {
        (void)!write(master, "OK00,Kr", 7);
        usleep(50000);
        close(slave);
        close(master);
        return;
      }
    }
  });
  CCommPort port;
  ASSERT_EQ(port.Open(InstrumentParam(LinkKind::Serial, 2, kBaudRate, 5000)), 0);
  RecordingReporter reporter;
  Reply reply;
  EXPECT_EQ(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr, E_FAIL);
  EXPECT_EQ(reporter.reports, (Reports{{200, PORT_E_RS_RECEIVE}}));
  peer.join();
}

TEST(DisconnectMidReply, UsbSocketCloses) {
  DeviceDir dir;
  UnixPeer peer(dir.Entry("peer.sock"));
  dir.WriteEntry("usb1", peer.Address());
  std::thread far([&] {
    peer.Accept();
    // A transfer of 20 bytes announced, 7 delivered.
    if (peer.ReadTransfer()) peer.Write("\x14\x00OK00,Kr"s);
    peer.Hangup();
  });
  CCommPort port;
  ASSERT_EQ(port.Open(InstrumentParam(LinkKind::Usb, 1, kBaudRate, 5000)), 0);
  RecordingReporter reporter;
  Reply reply;
  EXPECT_EQ(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr, E_FAIL);
  EXPECT_EQ(reporter.reports, (Reports{{200, PORT_E_USB_RECEIVE}}));
  far.join();
}

// A transfer longer than the chunk asks for is refused; the next receive of the same command (a
// measurement's lines or a waveform arrive by several receives without a send between them)
// must start at the next transfer, not read the refused one's bytes as a length and a reply.
TEST(OversizedTransfer, IsDroppedWholeSoTheNextReceiveReadsTheNextTransfer) {
  DeviceDir dir;
  UnixPeer peer(dir.Entry("peer.sock"));
  dir.WriteEntry("usb1", peer.Address());
  std::thread far([&] {
    peer.Accept();
    if (peer.ReadTransfer()) {
      // 300 bytes in one transfer, whose first bytes look like a transfer of "OK99\r"; then a
      // sound transfer.
      const std::string oversized = UnixPeer::Transfer(UnixPeer::Transfer("OK99\r") + std::string(293, 'z'));
      peer.Write(oversized + UnixPeer::Transfer("OK00,1\r"));
      peer.WaitForClose();
    }
  });
  CCommPort port;
  ASSERT_EQ(port.Open(InstrumentParam(LinkKind::Usb, 1, kBaudRate, 5000)), 0);
  ASSERT_EQ(port.Send("MES\r"), 0);
  Reply first;
  EXPECT_EQ(port.Receive(first.Data(), first.Capacity(), 1, 5), PORT_E_USB_RECEIVE);
  Reply second;
  ASSERT_EQ(port.Receive(second.Data(), second.Capacity(), 1, 5), 0);
  second.Split(1);
  EXPECT_EQ(second.Field(0), "OK00");
  EXPECT_EQ(second.Field(1), "1");
  port.Close();
  far.join();
}

// Transfers that arrive together are read together; one the host did not ask for before its
// next command is as stale as one still in the socket, and must not answer that command.
TEST(UnreadTransfer, TakenInWithTheOneBeforeItNeverAnswersTheNextCommand) {
  DeviceDir dir;
  UnixPeer peer(dir.Entry("peer.sock"));
  dir.WriteEntry("usb1", peer.Address());
  std::thread far([&] {
    peer.Accept();
    if (peer.ReadTransfer()) peer.Write(UnixPeer::Transfer("OK00,1\r") + UnixPeer::Transfer("OK00,stale\r"));
    if (peer.ReadTransfer()) peer.Write(UnixPeer::Transfer("OK00,2\r"));
    peer.WaitForClose();
  });
  CCommPort port;
  ASSERT_EQ(port.Open(InstrumentParam(LinkKind::Usb, 1, kBaudRate, 5000)), 0);
  for (const char* expected : {"1", "2"}) {
    SCOPED_TRACE(expected);
    ASSERT_EQ(port.Send("MES\r"), 0);
    Reply reply;
    ASSERT_EQ(port.Receive(reply.Data(), reply.Capacity(), 1, 5), 0);
    reply.Split(1);
    EXPECT_EQ(reply.Field(1), expected);
  }
  port.Close();
  far.join();
}

}  // namespace
}  // namespace tintra::link::test
