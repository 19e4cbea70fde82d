// The serial link over a scripted line: what a send costs and when it fails, and how a reply is
// collected, kept apart from the next one and bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/comm_param.h"
#include "link/port_codes.h"
#include "link/serial_link.h"
#include "scripted_line.h"

namespace tintra::link {
namespace {

using Calls = std::vector<std::string>;

// The scripted line keeps a reference to script, so a test can change the script after the link is
// built and the next read follows it. script is declared before link and is therefore destroyed
// after it.
struct SerialLinkTest : ::testing::Test {
  test::LineScript script;
  std::unique_ptr<SerialLink> link = MakeSerialLink(std::make_unique<test::ScriptedLine>(script));
};

struct SendCase {
  // Becomes the case's part of the test name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  // Each entry feeds one read. The scripted flush only records itself and drops nothing, so a
  // second entry acts like bytes that arrive after the flush.
  std::deque<std::string> stale;  // what the line holds before the send
  bool ended, writeFails, drainFails;
  LONG ioOption;
  LONG expected;
  Calls calls;
};

class Send : public SerialLinkTest, public ::testing::WithParamInterface<SendCase> {};

// Comparing the whole call list checks the order and also what must not follow: no write after a
// failed read, no drain after a failed write.
TEST_P(Send, DiscardsStaleInputThenWritesAndDrains) {
  const SendCase& c = GetParam();
  script.reads = c.stale;
  script.ended = c.ended;
  script.writeFails = c.writeFails;
  script.drainFails = c.drainFails;
  EXPECT_EQ(link->Send("IDO\r", c.ioOption), c.expected);
  EXPECT_EQ(script.calls, c.calls);
}

// In the stale case the first read takes "OK00,late\r" and brings on the flush, the second takes
// "OK00\r", and the third finds nothing, which lets the write go ahead.
INSTANTIATE_TEST_SUITE_P(
    Table, Send,
    ::testing::Values(
        // The usual case costs one read that finds nothing: no flush.
        SendCase{"EmptyLine", {}, false, false, false, kRsOptionDrainSend, 0, {"read", "write IDO\r", "drain"}},
        SendCase{"NoDrainWithoutTheOption", {}, false, false, false, 0, 0, {"read", "write IDO\r"}},
        SendCase{"StaleReplyIsReadFlushedAndReadOn",
                 {"OK00,late\r", "OK00\r"},
                 false, false, false, kRsOptionDrainSend, 0,
                 {"read", "flush", "read", "read", "write IDO\r", "drain"}},
        SendCase{"EndedLine", {}, true, false, false, kRsOptionDrainSend, PORT_E_RS_SEND, {"read"}},
        SendCase{"WriteFails", {}, false, true, false, kRsOptionDrainSend, PORT_E_RS_SEND, {"read", "write IDO\r"}},
        SendCase{"DrainFails", {}, false, false, true, kRsOptionDrainSend, PORT_E_RS_SEND,
                 {"read", "write IDO\r", "drain"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that never stops sending: the discard before the command ends, and the command is not
// sent, instead of reading on for as long as the peer sends.
TEST_F(SerialLinkTest, SendGivesUpOnAPeerThatNeverPauses) {
  constexpr std::size_t kFlood = 64u << 20;
  script.flood = kFlood;
  EXPECT_EQ(link->Send("IDO\r", kRsOptionDrainSend), PORT_E_RS_SEND);
  EXPECT_GT(script.flood, 0u) << "the discard read until the peer ran dry";
  // Less than kFlood - 4096 left means that more than 4096 bytes were read before the send gave
  // up.
  EXPECT_LT(script.flood, kFlood - 4096) << "the discard gave up before reading past a late reply";
  // However many reads the discard makes, it flushes once.
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "flush"), 1);
  EXPECT_TRUE(std::none_of(script.calls.begin(), script.calls.end(),
                           [](const std::string& c) { return c.starts_with("write"); }));
}

// One read can deliver both replies, 14 bytes, so the receive has to stop after the first "\r" and
// keep the other 7 bytes for the next call.
TEST_F(SerialLinkTest, BytesAfterAReplyAnswerTheNextReceive) {
  script.reads = {"OK00,1\rOK00,2\r"};
  char buffer[32] = {};
  ASSERT_EQ(link->Receive(buffer, sizeof buffer, 1, 1000, 1), 0);
  EXPECT_EQ(std::string(buffer), "OK00,1\r");
  // Cleared so that the second comparison cannot pass on bytes of the first reply, and so that the
  // text ends in a NUL whatever the receive writes.
  std::fill(std::begin(buffer), std::end(buffer), '\0');
  script.calls.clear();
  ASSERT_EQ(link->Receive(buffer, sizeof buffer, 1, 1000, 1), 0);
  EXPECT_EQ(std::string(buffer), "OK00,2\r");
  EXPECT_TRUE(script.calls.empty()) << "the second reply was already there";
}

TEST_F(SerialLinkTest, ASendDropsWhatThePreviousReplyLeft) {
  script.reads = {"OK00,1\rOK00,stale\r"};
  char buffer[32] = {};
  ASSERT_EQ(link->Receive(buffer, sizeof buffer, 1, 1000, 1), 0);
  ASSERT_EQ(link->Send("IDO\r", 1), 0);
  // Scripted only after the send, whose discard would otherwise read the fresh reply away as
  // stale.
  script.reads = {"OK00,fresh\r"};
  std::fill(std::begin(buffer), std::end(buffer), '\0');
  ASSERT_EQ(link->Receive(buffer, sizeof buffer, 1, 1000, 1), 0);
  EXPECT_EQ(std::string(buffer), "OK00,fresh\r");
}

TEST_F(SerialLinkTest, LinesArrivingInPiecesMakeOneReply) {
  // The first line is cut just before its "\r", the empty entry is a wait that brings nothing, and
  // the third piece ends line one and begins line two. An empty wait must not end the receive
  // while time remains.
  script.reads = {"OK00,1", "", "\rOK0", "0,2\r"};
  char buffer[32] = {};
  ASSERT_EQ(link->Receive(buffer, sizeof buffer, 2, 1000, 1), 0);
  EXPECT_EQ(std::string(buffer), "OK00,1\rOK00,2\r");
  // Every wait is bounded by the receive's own time-out.
  EXPECT_TRUE(std::all_of(script.waits.begin(), script.waits.end(), [](int ms) { return ms >= 0 && ms <= 1000; }));
}

struct ReceiveCase {
  const char* name;
  std::deque<std::string> reads;
  bool ended;
  std::size_t capacity;
  LONG timeOut;
  LONG expected;
};

class Receive : public SerialLinkTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(Receive, EndsWithItsCode) {
  const ReceiveCase& c = GetParam();
  script.reads = c.reads;
  script.ended = c.ended;
  // The 8 bytes beyond the stated capacity are a guard: no script contains an 'x', so reply bytes
  // written past the end would show.
  std::vector<char> buffer(c.capacity + 8, 'x');
  EXPECT_EQ(link->Receive(buffer.data(), c.capacity, 1, c.timeOut, 1), c.expected);
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.capacity), buffer.end(),
                          [](char b) { return b == 'x'; }));
}

// With a capacity of 8, the 14 characters of "OK00,123456789" already cannot fit, so the
// unfinished case expects the receive error although its line end never comes; the short
// unfinished "OK00" expects the time-out.
INSTANTIATE_TEST_SUITE_P(
    Table, Receive,
    ::testing::Values(ReceiveCase{"Complete", {"OK00\r"}, false, 256, 1000, 0},
                      // A time-out of 0 still takes what has already arrived.
                      ReceiveCase{"ZeroTimeOutTakesWhatIsThere", {"OK00\r"}, false, 256, 0, 0},
                      ReceiveCase{"NothingInTime", {}, false, 256, 1, PORT_E_RS_TIMEOUT},
                      ReceiveCase{"UnfinishedLineInTime", {"OK00"}, false, 256, 1, PORT_E_RS_TIMEOUT},
                      ReceiveCase{"HungUp", {}, true, 256, 1000, PORT_E_RS_RECEIVE},
                      ReceiveCase{"LongerThanTheBuffer", {"OK00,123456789\r"}, false, 8, 1000, PORT_E_RS_RECEIVE},
                      ReceiveCase{"LongerThanTheBufferAndUnfinished", {"OK00,123456789"}, false, 8, 1,
                                  PORT_E_RS_RECEIVE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tintra::link
