// Fault injection and the replacement of result fields.
#include <gtest/gtest.h>

#include "kro_sim.h"
#include "respond.h"

namespace krosim {
namespace {

// Checks how injected faults change what the instrument answers and whether the command still
// takes effect. Most tests pass one state and one list of faults to respond, call after call; it
// applies the first fault that matches, counts it down and drops it from the list once used up, so
// the order of calls matters. The state here has two probes, which is why XYZ answers with two
// lines.
InstrumentState two_probes() {
  Config c;
  c.probes = {default_probe(1), default_probe(2)};
  c.output_list = "12";
  return make_state(c);
}

// A positive times is the number of uses, -1 lasts until the fault is cleared, and 0 is already
// used up.
Fault code_fault(const std::string& command, const std::string& code, int times = 1) {
  Fault f;
  f.command = command;
  f.code = code;
  f.times = times;
  return f;
}

TEST(ResultCode, ReplacesTheResultFieldOfEveryLine) {
  // An OK code replaces only the code and keeps the data, while an ER code drops the data but
  // keeps the number of lines: two lines of readings become ER21 twice.
  struct Case { std::string reply, code, expected; };
  for (const Case& c : std::vector<Case>{
           {"OK00\r", "ER10", "ER10\r"},
           {"OK00,1,2.0\r", "OK01", "OK01,1,2.0\r"},
           {"OK00,2,1\rOK00,1,3\r", "OK02", "OK02,2,1\rOK02,1,3\r"},
           {"OK00,2,1\rOK00,1,3\r", "ER21", "ER21\rER21\r"},
           {"ER10\r", "OK00", "OK00\r"}}) {
    EXPECT_EQ(with_result_code(c.reply, c.code), c.expected) << c.reply << " " << c.code;
  }
}

TEST(FaultMatching, ByWordByWholeCommandOrEverything) {
  struct Case { std::string pattern, command; bool matches; };
  // A pattern without a comma is compared with the command's first word, and one with a comma with
  // the whole command, so STR,5 does not match STR,50.
  for (const Case& c : std::vector<Case>{
           {"STR", "STR,5", true}, {"STR", "STR", true}, {"STR", "SCS,1", false},
           {"STR,5", "STR,5", true}, {"STR,5", "STR,50", false}, {"STR,5", "STR,0", false},
           {"", "IDO", true}, {"MES", "MESS", false}}) {
    Fault f = code_fault(c.pattern, "ER10");
    EXPECT_EQ(fault_matches(f, c.command), c.matches) << c.pattern << " / " << c.command;
  }
  // Even the empty pattern, which matches any command, does not match once no uses are left.
  Fault spent = code_fault("", "ER10", 0);
  EXPECT_FALSE(fault_matches(spent, "IDO"));
}

TEST(Faults, AnErrorCodeRefusesTheCommandWithOneLinePerProbe) {
  InstrumentState s = two_probes();
  std::vector<Fault> faults{code_fault("MDS", "ER10"), code_fault("XYZ", "ER21")};
  EXPECT_EQ(respond(s, faults, "MDS,7").bytes, "ER10\r");
  EXPECT_EQ(s.display_mode, 0) << "a refused command changes nothing";
  EXPECT_EQ(respond(s, faults, "XYZ").bytes, "ER21\rER21\r");
  // Both faults were good for one use, so the same MDS,7 now goes through.
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(respond(s, faults, "MDS,7").bytes, "OK00\r");
  EXPECT_EQ(s.display_mode, 7);
}

TEST(Faults, AnOkCodeKeepsTheDataAndTheEffect) {
  InstrumentState s = two_probes();
  std::vector<Fault> faults{code_fault("XYZ", "OK02", 2), code_fault("MDS", "OK01")};
  // Taken straight from handle_command, so that no use of the fault is spent on the reference
  // reply.
  const std::string good = handle_command(s, "XYZ").bytes;
  EXPECT_EQ(respond(s, faults, "XYZ").bytes, with_result_code(good, "OK02"));
  EXPECT_EQ(respond(s, faults, "XYZ").bytes, with_result_code(good, "OK02"));
  EXPECT_EQ(respond(s, faults, "XYZ").bytes, good) << "used up after two";
  EXPECT_EQ(respond(s, faults, "MDS,5").bytes, "OK01\r");
  EXPECT_EQ(s.display_mode, 5);
}

TEST(Faults, UntilClearedAndFirstMatchFirst) {
  InstrumentState s = two_probes();
  // Both patterns match STR,0; the earlier entry wins, and since it never runs out the second is
  // left for STR,1.
  std::vector<Fault> faults{code_fault("STR,0", "ER99", -1), code_fault("STR", "ER15")};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(respond(s, faults, "STR,0").bytes, "ER99\r");
  EXPECT_EQ(respond(s, faults, "STR,1").bytes, "ER15\r");
  EXPECT_EQ(respond(s, faults, "STR,1").bytes, "OK00,0\r");
  EXPECT_EQ(faults.size(), 1u);
}

TEST(Faults, SilenceGarbageOverlongDisconnect) {
  InstrumentState s = two_probes();
  std::vector<Fault> faults(5);
  faults[0].kind = Fault::Kind::Silence;
  faults[0].command = "MDS";
  // Without bytes of its own this fault sends a built-in text; the next one sends its bytes as
  // given. The two IDO calls use them in list order.
  faults[1].kind = Fault::Kind::Garbage;
  faults[1].command = "IDO";
  faults[2].kind = Fault::Kind::Garbage;
  faults[2].command = "IDO";
  faults[2].bytes = "xyz";
  faults[3].kind = Fault::Kind::Overlong;
  faults[3].command = "STR";
  faults[3].length = 700;
  faults[4].kind = Fault::Kind::Disconnect;
  faults[4].command = "XYZ";

  Action silent = respond(s, faults, "MDS,3");
  EXPECT_TRUE(silent.bytes.empty());
  EXPECT_FALSE(silent.disconnect);
  EXPECT_EQ(s.display_mode, 0) << "a lost command is not carried out";

  const std::string garbage = respond(s, faults, "IDO").bytes;
  EXPECT_FALSE(garbage.empty());
  EXPECT_NE(garbage.substr(0, 2), "OK");
  EXPECT_NE(garbage.substr(0, 2), "ER");
  EXPECT_EQ(respond(s, faults, "IDO").bytes, "xyz");

  const std::string overlong = respond(s, faults, "STR,0").bytes;
  EXPECT_EQ(overlong.size(), 700u);
  EXPECT_EQ(overlong.substr(0, 5), "OK00,");
  // The length of 700 counts the closing carriage return, which is therefore at index 699 and
  // appears nowhere earlier.
  EXPECT_EQ(overlong.find('\r'), 699u);

  Action gone = respond(s, faults, "XYZ");
  EXPECT_TRUE(gone.disconnect);
  EXPECT_TRUE(gone.bytes.empty());
  EXPECT_TRUE(faults.empty());
}

TEST(Faults, OverlongLengthIsBounded) {
  InstrumentState s = two_probes();
  std::vector<Fault> faults(1);
  faults[0].kind = Fault::Kind::Overlong;
  // Asks for 1 GiB; the reply is cut to kMaxOverlong. The command is left unset, so the fault
  // matches IDO too.
  faults[0].length = 1u << 30;
  EXPECT_EQ(respond(s, faults, "IDO").bytes.size(), kMaxOverlong);
}

}  // namespace
}  // namespace krosim
