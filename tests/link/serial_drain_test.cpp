// The serial send waits for its command to leave the host before the reply is awaited. What
// happens on the line during that wait must be reported the same way whenever it happens: this
// program interposes the drain so that each case's event takes place exactly there, on a real
// pty served by kro-sim. A hang-up there is what a busy machine produces now and then, when the
// simulator has read the command and closed the line before the port's thread goes on.
#include <dlfcn.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "e2e_fixture.h"

namespace {

// Runs inside the next drain, before the real one; a non-zero result fails the drain with that
// error instead.
std::function<int()> beforeNextDrain;
int drainsSeen = 0;

}  // namespace

extern "C" int tcdrain(int fd) {
  using Drain = int (*)(int);
  static const auto real = reinterpret_cast<Drain>(dlsym(RTLD_NEXT, "tcdrain"));
  ++drainsSeen;
  if (beforeNextDrain) {
    const auto step = std::move(beforeNextDrain);
    beforeNextDrain = nullptr;
    if (const int error = step()) {
      errno = error;
      return -1;
    }
  }
  return real(fd);
}

namespace tintra::link::test {
namespace {

enum class During { PeerHangsUp, SignalArrives, LineFails };

struct DrainCase {
  const char* name;
  During during;
  HRESULT hr;
  Reports reports;
};

class SerialDrain : public ::testing::TestWithParam<DrainCase> {
 protected:
  void TearDown() override { beforeNextDrain = nullptr; }

  DeviceDir dir;
  krosim::Simulator sim;
  CCommPort port;
  RecordingReporter reporter;
};

TEST_P(SerialDrain, WhatHappensWhileTheCommandLeavesIsReportedAsItIs) {
  const DrainCase& c = GetParam();
  ASSERT_EQ(port.Open(StartLink(Link::Serial, sim, dir, 15000)), 0);
  const std::size_t before = sim.commands().size();
  switch (c.during) {
    case During::PeerHangsUp:
      sim.disconnect_next("IDO");
      // The simulator records the command only once its hang-up is complete.
      beforeNextDrain = [&] { return sim.wait_for_commands(before + 1, std::chrono::seconds(30)) ? 0 : ETIMEDOUT; };
      break;
    case During::SignalArrives: beforeNextDrain = [] { return EINTR; }; break;
    case During::LineFails: beforeNextDrain = [] { return EIO; }; break;
  }
  const int drainsBefore = drainsSeen;
  Reply reply;
  EXPECT_EQ(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr, c.hr);
  EXPECT_EQ(reporter.reports, c.reports);
  EXPECT_GT(drainsSeen, drainsBefore) << "the send did not wait for its command to leave";
  EXPECT_FALSE(beforeNextDrain) << "the case's event did not take place";
  if (c.hr == S_OK) {
    EXPECT_EQ(reply.Field(1), "Kro-B2");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialDrain,
    ::testing::Values(
        // The command went whole into the line; the reply is what is missing.
        DrainCase{"PeerHangsUpAfterTakingTheCommand", During::PeerHangsUp, E_FAIL, {{200, PORT_E_RS_RECEIVE}}},
        DrainCase{"SignalInterruptsTheDrain", During::SignalArrives, S_OK, {}},
        // The line is still there but could not send: that stays a send failure.
        DrainCase{"DrainFailsOnALiveLine", During::LineFails, E_FAIL, {{200, PORT_E_RS_SEND}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tintra::link::test
