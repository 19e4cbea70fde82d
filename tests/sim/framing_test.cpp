// Command and reply framing of the serial link and the USB endpoint.
#include <gtest/gtest.h>

#include "framing.h"

namespace krosim {
namespace {

// Drains a copy of the input until the extractor answers None. The discarding flag lives outside
// the loop because the extractor carries it from one call to the next. Overlong lines are counted
// apart, so the returned list holds just the commands.
std::vector<std::string> serial_commands(std::string input, std::size_t* oversized = nullptr) {
  std::vector<std::string> out;
  bool discarding = false;
  std::size_t big = 0;
  while (true) {
    Extracted e = take_serial_command(input, discarding);
    if (e.kind == Extracted::Kind::None) break;
    if (e.kind == Extracted::Kind::Oversized) ++big; else out.push_back(e.text);
  }
  if (oversized) *oversized = big;
  return out;
}

// A command without its CR yields nothing, line feeds and NUL bytes are dropped, and a lone CR is
// an empty command. The NUL row passes its length of 5, since a string built from the bare literal
// would stop after "I".
TEST(SerialFraming, CommandsEndAtCarriageReturns) {
  struct Case { std::string input; std::vector<std::string> commands; };
  for (const Case& c : std::vector<Case>{
           {"STR,0\r", {"STR,0"}},
           {"STR,0", {}},
           {"A\rCOM,2\rSTR", {"A", "COM,2"}},
           {"\nIDO\r\n", {"IDO"}},
           {std::string("I\0DO\r", 5), {"IDO"}},
           {"\r", {""}}}) {
    EXPECT_EQ(serial_commands(c.input), c.commands) << c.input;
  }
}

TEST(SerialFraming, OverlongLinesAreConsumedAndReportedOnce) {
  std::size_t oversized = 0;
  // One character over the limit is the shortest line that must be refused; the IDO behind it
  // shows that reading resumes after the CR.
  const std::string input = std::string(kMaxCommandLength + 1, 'X') + "\rIDO\r";
  EXPECT_EQ(serial_commands(input, &oversized), std::vector<std::string>{"IDO"});
  EXPECT_EQ(oversized, 1u);

  // Arriving in pieces with no CR for a long time: the buffer stays bounded.
  std::string buffer;
  bool discarding = false;
  // Feeds 10000 characters in pieces of 100. After each call the buffer may hold at most the limit
  // plus one piece.
  for (int i = 0; i < 100; ++i) {
    buffer += std::string(100, 'Y');
    EXPECT_EQ(take_serial_command(buffer, discarding).kind, Extracted::Kind::None);
    EXPECT_LE(buffer.size(), kMaxCommandLength + 100);
  }
  // The first CR ends the overlong line, which is reported now and not while it was arriving; A is
  // then an ordinary command.
  buffer += "\rA\r";
  EXPECT_EQ(take_serial_command(buffer, discarding).kind, Extracted::Kind::Oversized);
  Extracted next = take_serial_command(buffer, discarding);
  EXPECT_EQ(next.kind, Extracted::Kind::Command);
  EXPECT_EQ(next.text, "A");
}

// Four transfers give three commands: the empty one yields nothing, IDO needs no CR because the
// transfer ends it, and the text behind the CR in the last one is dropped.
TEST(UsbFraming, TransfersCarryOneCommandEach) {
  std::string buffer = usb_transfer("STR,0\r") + usb_transfer("") + usb_transfer("IDO") +
                       usb_transfer("MES\rjunk");
  std::size_t skip = 0;
  std::vector<std::string> got;
  while (true) {
    Extracted e = take_usb_command(buffer, skip);
    if (e.kind == Extracted::Kind::None) break;
    got.push_back(e.text);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"STR,0", "IDO", "MES"}));
  EXPECT_TRUE(buffer.empty());
}

TEST(UsbFraming, PartialTransfersWaitAndOversizedOnesAreSkipped) {
  const std::string whole = usb_transfer("IDO\r");
  // Three bytes are the two length bytes and the "I", so the command has to wait for the rest.
  std::string buffer = whole.substr(0, 3);
  std::size_t skip = 0;
  EXPECT_EQ(take_usb_command(buffer, skip).kind, Extracted::Kind::None);
  buffer += whole.substr(3);
  EXPECT_EQ(take_usb_command(buffer, skip).text, "IDO");

  buffer = usb_transfer(std::string(3000, 'Z'));
  buffer.resize(1000);  // the rest arrives later
  EXPECT_EQ(take_usb_command(buffer, skip).kind, Extracted::Kind::None);
  EXPECT_TRUE(buffer.empty());
  // The transfer is 3002 bytes long with its length prefix. The first 1000 were consumed above, so
  // 2002 remain, and skip must carry that count between the calls. The report comes once they have
  // passed, and the next transfer is read from its own first byte.
  buffer = std::string(2002, 'Z') + usb_transfer("A\r");
  EXPECT_EQ(take_usb_command(buffer, skip).kind, Extracted::Kind::Oversized);
  EXPECT_EQ(take_usb_command(buffer, skip).text, "A");
}

TEST(UsbFraming, RepliesSplitIntoTransfersOfAtMost250Bytes) {
  struct Case { std::size_t size; std::vector<std::size_t> chunks; };
  for (const Case& c : std::vector<Case>{
           {5, {5}}, {250, {250}}, {251, {250, 1}}, {600, {250, 250, 100}}, {0, {}}}) {
    const std::string reply(c.size, 'R');
    const std::string wire = usb_transfers(reply);
    std::vector<std::size_t> chunks;
    std::string joined;
    std::size_t at = 0;
    // Walks the wire by its length prefixes, low byte first: 250 is sent as FA 00. The casts to
    // unsigned char keep FA from turning negative where char is signed. A reply of 600 bytes makes
    // 252 + 252 + 102 = 606 bytes on the wire, and an empty reply makes none.
    while (at + 2 <= wire.size()) {
      const std::size_t n = static_cast<unsigned char>(wire[at]) |
                            static_cast<std::size_t>(static_cast<unsigned char>(wire[at + 1])) << 8;
      chunks.push_back(n);
      joined += wire.substr(at + 2, n);
      at += 2 + n;
    }
    EXPECT_EQ(at, wire.size());
    EXPECT_EQ(chunks, c.chunks) << c.size;
    EXPECT_EQ(joined, reply);
  }
}

}  // namespace
}  // namespace krosim
