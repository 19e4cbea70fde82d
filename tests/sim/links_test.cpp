// The simulator served over a real pty and real sockets, driven with plain POSIX I/O.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kro_sim.h"
#include "link_clients.h"
#include "scratch.h"

namespace krosim {
namespace {

using test::Scratch;
using test::SerialClient;
using test::UsbClient;
using namespace std::chrono_literals;

TEST(SerialLink, ConnectSequenceOverAPty) {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  Simulator sim(c);
  const std::string path = sim.start_serial();
  EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  EXPECT_EQ(sim.serial_path(), path);

  SerialClient port(path);
  EXPECT_EQ(port.exchange("A"), "ER10\r");
  EXPECT_EQ(port.exchange("COM,2"), "OK00\r");
  EXPECT_EQ(port.exchange("STR,10"), "OK00,12\r");
  EXPECT_EQ(port.exchange("OPR,12"), "OK00\r");
  const std::string lines = port.exchange("XYZ", 2);
  EXPECT_EQ(lines.substr(0, 7), "OK00,2,");
  EXPECT_NE(lines.find("\rOK00,1,"), std::string::npos);
  EXPECT_EQ(sim.commands(), (std::vector<std::string>{"A", "COM,2", "STR,10", "OPR,12", "XYZ"}));
  EXPECT_EQ(sim.state().remote_mode, 2);
  sim.clear_commands();
  EXPECT_TRUE(sim.commands().empty());
}

// The host's connect: presence probe, remote lock, status reads, channel ID scan, memory
// status, identification. Every command but the probe is accepted.
TEST(SerialLink, TheHostsConnectSequence) {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  c.channel = 5;
  c.channel_ids = {"", "", "", "", "", "LEFT SIDE"};
  Simulator sim(c);
  SerialClient port(sim.start_serial());
  std::vector<std::string> commands = {"A", "COM,2"};
  for (int i = 0; i <= 8; ++i) commands.push_back("STR," + std::to_string(i));
  for (const char* cmd : {"MCH,00", "STR,9", "MCH, 5", "STR,10", "STR,11", "STR,12", "STR,13", "STR,14"}) {
    commands.push_back(cmd);
  }
  for (int ch = 0; ch < 100; ++ch) {
    commands.push_back(std::string("MCH,") + (ch < 10 ? "0" : "") + std::to_string(ch));
    commands.push_back("STR,4");
  }
  for (const char* cmd : {"MCH, 5", "STR,0", "DPR,1", "OPR,1", "TDR,5", "STR,9", "DPR,2",
                          "OPR,2", "TDR,5", "STR,9", "DPR,1", "OPR,1", "IDO", "IDO"}) {
    commands.push_back(cmd);
  }
  for (const std::string& command : commands) {
    const std::string reply = port.exchange(command);
    EXPECT_EQ(reply.substr(0, 2), command == "A" ? "ER" : "OK") << command << ": " << reply;
  }
  EXPECT_EQ(port.exchange("STR,4"), "OK00,LEFT SIDE\r");
  EXPECT_EQ(sim.commands().size(), commands.size() + 1);
}

// The host's JEITA flicker measurement on two probes: FMA pre-check, "FGD,1", waveforms.
TEST(UsbLink, JeitaFlickerMeasurementOfTwoProbes) {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  c.output_list = "12";
  Simulator sim(c);
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  EXPECT_EQ(usb.exchange("STR,1"), "OK00,0\r");
  EXPECT_EQ(usb.exchange("MDS,6"), "OK00\r");
  EXPECT_EQ(usb.exchange("MES"), "OK00,2,6.0\rOK00,1,5.0\r");
  EXPECT_EQ(usb.exchange("STR,11"), "OK00,1\r");
  EXPECT_EQ(usb.exchange("MDS,6"), "OK00\r");
  EXPECT_EQ(usb.exchange("FGD,1"), "OK00\r");
  const InstrumentState s = sim.state();
  for (int probe : {2, 1}) {
    std::string samples;
    for (int b = 0; b < 13; ++b) {
      const std::string block = usb.exchange(b == 0 ? "FD5," + std::to_string(probe) + ",2" : "NX5");
      ASSERT_EQ(block.substr(0, 5), "OK00,") << probe << " " << b;
      samples += block.substr(8, block.size() - 9) + ",";
    }
    std::string expected;
    for (int v : s.probes[probe - 1].waveform) expected += std::to_string(v) + ",";
    EXPECT_EQ(samples, expected) << probe;
  }
}

TEST(SerialLink, ClientsMayCloseAndReopen) {
  Simulator sim;
  const std::string path = sim.start_serial();
  for (int round = 0; round < 3; ++round) {
    SerialClient port(path);
    EXPECT_EQ(port.exchange("IDO"), "OK00,Kro-B2,Ver.1.20\r") << round;
  }
  EXPECT_EQ(sim.commands().size(), 3u);
}

TEST(SerialLink, LinkPathIsMadeReplacedAndRemoved) {
  Scratch s;
  const std::string link = (s.dir / "kro-com3").string();
  std::filesystem::create_symlink("/nonexistent", link);  // a stale link of an earlier run
  {
    Simulator sim;
    EXPECT_EQ(sim.start_serial(link), link);
    EXPECT_EQ(std::filesystem::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);
    SerialClient port(link);
    EXPECT_EQ(port.exchange("A"), "ER10\r");
  }
  EXPECT_FALSE(std::filesystem::is_symlink(link)) << "removed when the simulator stops";

  const std::string file = (s.dir / "plain").string();
  { std::ofstream(file) << "keep"; }
  Simulator sim;
  EXPECT_THROW(sim.start_serial(file), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST(SerialLink, GarbageAndOverlongInputAreRefusedAndServingGoesOn) {
  Simulator sim;
  SerialClient port(sim.start_serial());
  port.send_raw(std::string(2000, 'Q') + "\r");
  EXPECT_EQ(port.reply(), "ER10\r");
  port.send_raw(std::string("\x01\xff\x7f", 3) + "\r");
  EXPECT_EQ(port.reply(), "ER10\r");
  EXPECT_EQ(port.exchange("STR,0"), "OK00,0\r");
}

TEST(SerialLink, SilenceLosesOnlyThatReply) {
  Simulator sim;
  SerialClient port(sim.start_serial());
  sim.silence_next("MDS");
  port.send("MDS,7");
  ASSERT_TRUE(sim.wait_for_commands(1, 5s));
  // The next bytes on the line are the answer to the next command.
  EXPECT_EQ(port.exchange("STR,0"), "OK00,0\r");
  EXPECT_EQ(sim.commands(), (std::vector<std::string>{"MDS,7", "STR,0"}));
}

TEST(SerialLink, DisconnectHangsUpAndTheLinkPathLeadsToAFreshLine) {
  Scratch s;
  const std::string link = (s.dir / "kro").string();
  Simulator sim;
  sim.start_serial(link);
  const std::string first = std::filesystem::read_symlink(link).string();
  SerialClient port(link);
  sim.disconnect_next("STR");
  port.send("STR,0");
  EXPECT_TRUE(port.hung_up());
  port.close();
  ASSERT_TRUE(sim.wait_for_commands(1, 5s));
  SerialClient again(link);
  EXPECT_EQ(again.exchange("STR,0"), "OK00,0\r");
  EXPECT_EQ(sim.commands(), (std::vector<std::string>{"STR,0", "STR,0"}));
}

TEST(SerialLink, PacedAndSlowRepliesStayIntact) {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  c.output_list = "12";
  c.pace = true;
  c.baud = 38400;
  c.measure_ms = 30;
  Simulator sim(c);
  SerialClient port(sim.start_serial());
  const std::string lines = port.exchange("XYZ", 2);
  EXPECT_EQ(lines.substr(0, 7), "OK00,2,");
  EXPECT_NE(lines.find("\rOK00,1,95.0500,100.0000,108.9000\r"), std::string::npos) << lines;
  sim.set_pacing(false, 0);
  sim.set_measure_ms(0);
  EXPECT_EQ(port.exchange("XYZ", 2), lines);
  sim.set_pacing(true);  // at the rate the client set on the line
  EXPECT_EQ(port.exchange("XYZ", 2), lines);
}

TEST(UsbLink, UnixSocketRoundTripAndReconnect) {
  Scratch s;
  const std::string path = (s.dir / "usb0.sock").string();
  Simulator sim;
  EXPECT_EQ(sim.start_usb("unix:" + path), "unix:" + path);
  for (int round = 0; round < 3; ++round) {
    UsbClient usb("unix:" + path);
    EXPECT_EQ(usb.exchange("COM,2"), "OK00\r") << round;
    EXPECT_EQ(usb.exchange("IDO"), "OK00,Kro-B2,Ver.1.20\r");
  }
  sim.stop();
  EXPECT_FALSE(std::filesystem::exists(path)) << "socket file removed at stop";
}

TEST(UsbLink, TcpWithAFreePort) {
  Simulator sim;
  const std::string address = sim.start_usb("tcp:127.0.0.1:0");
  ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u);
  EXPECT_NE(address, "tcp:127.0.0.1:0");
  UsbClient usb(address);
  EXPECT_EQ(usb.exchange("STR,3"), "OK00,00\r");
  EXPECT_THROW(sim.start_usb("tcp:0.0.0.0:0"), std::runtime_error) << "loopback only";
}

TEST(UsbLink, LongRepliesArriveInTransfersOf250Bytes) {
  Simulator sim;
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  sim.overlong_next("IDO", 600);
  usb.send("IDO");
  EXPECT_EQ(usb.transfer()->size(), 250u);
  EXPECT_EQ(usb.transfer()->size(), 250u);
  const std::string last = usb.transfer().value_or("");
  EXPECT_EQ(last.size(), 100u);
  EXPECT_EQ(last.back(), '\r');
  const std::string cal = usb.exchange("CDR,00,1");
  EXPECT_EQ(cal.size(), 247u) << "one transfer";
}

TEST(UsbLink, SeveralClientsAndAClientThatVanishes) {
  Simulator sim;
  const std::string address = sim.start_usb("tcp:127.0.0.1:0");
  UsbClient a(address), b(address);
  a.send("MDS,5");
  a.close();  // gone before its reply is read
  ASSERT_TRUE(sim.wait_for_commands(1, 5s));
  EXPECT_EQ(b.exchange("STR,0"), "OK00,5\r");
}

TEST(UsbLink, OversizedAndGarbageTransfersDoNotStopServing) {
  Simulator sim;
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  std::string frame;
  frame += static_cast<char>(0xB8);
  frame += static_cast<char>(0x0B);  // 3000 bytes
  usb.send_raw(frame + std::string(3000, '\xEE'));
  EXPECT_EQ(usb.transfer(), "ER10\r");
  EXPECT_EQ(usb.exchange("A"), "ER10\r");
  sim.garbage_next("STR");
  EXPECT_EQ(usb.exchange("STR,0").substr(0, 2), "\x02#");
  EXPECT_EQ(usb.exchange("STR,0"), "OK00,0\r");
}

TEST(UsbLink, DisconnectDropsTheClientOnly) {
  Simulator sim;
  const std::string address = sim.start_usb("tcp:127.0.0.1:0");
  UsbClient usb(address);
  sim.disconnect_next("XYZ");
  usb.send("XYZ");
  EXPECT_TRUE(usb.at_end());
  UsbClient again(address);
  EXPECT_EQ(again.exchange("XYZ").substr(0, 7), "OK00,1,");
  EXPECT_EQ(sim.commands(), (std::vector<std::string>{"XYZ", "XYZ"}));
}

TEST(Simulator, FaultsThroughTheLibraryInterface) {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  c.output_list = "12";
  Simulator sim(c);
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  sim.fail_next("STR,0", "ER10");
  EXPECT_EQ(usb.exchange("STR,0"), "ER10\r");
  EXPECT_EQ(usb.exchange("STR,0"), "OK00,0\r");
  sim.fail_probe(2, "ER22");
  sim.fail_probe(1, "OK02", -1);
  const std::string first = usb.exchange("XYZ");
  EXPECT_EQ(first.substr(0, 5), "ER22\r");
  EXPECT_EQ(first.substr(5, 5), "OK02,");
  const std::string second = usb.exchange("XYZ");
  EXPECT_EQ(second.substr(0, 5), "OK00,");
  EXPECT_NE(second.find("\rOK02,1,"), std::string::npos);
  sim.clear_faults();
  EXPECT_EQ(usb.exchange("XYZ").find("OK02"), std::string::npos);
  EXPECT_THROW(sim.fail_probe(6, "ER10"), std::invalid_argument);
}

TEST(Simulator, StateAccessIsSharedWithTheLink) {
  Simulator sim;
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  sim.set_probe_xyz(1, 1, 2, 3);
  EXPECT_EQ(usb.exchange("XYZ"), "OK00,1,1.0000,2.0000,3.0000\r");
  sim.modify([](InstrumentState& s) { s.model = "Kro-C3"; });
  EXPECT_EQ(usb.exchange("IDO"), "OK00,Kro-C3,Ver.1.20\r");
  usb.exchange("MDS,3");
  EXPECT_EQ(sim.state().display_mode, 3);
}

TEST(Simulator, SerialAndUsbAtOnceAndStopIsIdempotent) {
  Simulator sim;
  SerialClient port(sim.start_serial());
  UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
  EXPECT_EQ(port.exchange("MDS,2"), "OK00\r");
  EXPECT_EQ(usb.exchange("STR,0"), "OK00,2\r");
  sim.stop();
  sim.stop();
  EXPECT_THROW(sim.start_usb("tcp:127.0.0.1:0"), std::runtime_error);
}

}  // namespace
}  // namespace krosim
