// One simulated instrument on one kind of link, mapped through a throw-away device directory,
// and a port opened on it through the real transports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_dir.h"
#include "kro_sim.h"
#include "link/comm_port.h"
#include "link/exchange.h"

namespace tintra::link::test {

enum class Link { Serial, UsbUnix, UsbTcp, UsbSocketLink, UsbTty };

inline std::string LinkName(Link link) {
  switch (link) {
    case Link::Serial: return "Serial";
    case Link::UsbUnix: return "UsbUnix";
    case Link::UsbTcp: return "UsbTcp";
    case Link::UsbSocketLink: return "UsbSocketLink";
    case Link::UsbTty: return "UsbTty";
  }
  return "?";
}

inline bool IsUsb(Link link) { return link != Link::Serial; }
// The port's receive failure and time-out codes on each link.
inline LONG ReceiveFailure(Link link) { return IsUsb(link) ? PORT_E_USB_RECEIVE : PORT_E_RS_RECEIVE; }
inline LONG TimeOutFailure(Link link) { return IsUsb(link) ? PORT_E_USB_RECEIVE : PORT_E_RS_TIMEOUT; }

struct RecordingReporter final : ErrorReporter {
  std::vector<std::pair<LONG, LONG>> reports;
  void ReportError(LONG category, LONG detail) override { reports.emplace_back(category, detail); }
};

using Reports = std::vector<std::pair<LONG, LONG>>;

inline constexpr LONG kBaudRate = 38400;

// Maps the simulator's link into the device directory and returns the record that opens it.
inline CommParam StartLink(Link link, krosim::Simulator& sim, const DeviceDir& dir, LONG timeOut) {
  switch (link) {
    case Link::Serial:
      sim.start_serial(dir.Entry("com7"));
      return InstrumentParam(LinkKind::Serial, 7, kBaudRate, timeOut);
    case Link::UsbUnix:
      dir.WriteEntry("usb1", sim.start_usb("unix:" + dir.Entry("sim.sock")));
      return InstrumentParam(LinkKind::Usb, 1, kBaudRate, timeOut);
    case Link::UsbTcp:
      dir.WriteEntry("usb2", sim.start_usb("tcp:127.0.0.1:0"));
      return InstrumentParam(LinkKind::Usb, 2, kBaudRate, timeOut);
    case Link::UsbSocketLink:
      sim.start_usb("unix:" + dir.Entry("sim.sock"));
      dir.LinkEntry("usb3", dir.Entry("sim.sock"));
      return InstrumentParam(LinkKind::Usb, 3, kBaudRate, timeOut);
    case Link::UsbTty:
      sim.start_serial(dir.Entry("usb4"));
      return InstrumentParam(LinkKind::Usb, 4, kBaudRate, timeOut);
  }
  return {};
}

inline krosim::Config ThreeProbes() {
  krosim::Config config;
  config.probes = {krosim::default_probe(1), krosim::default_probe(3), krosim::default_probe(5)};
  config.output_list = "135";
  return config;
}

class LinkTest : public ::testing::TestWithParam<Link> {
 protected:
  static constexpr LONG kShortTimeOut = 200;

  void Start(LONG timeOut = kDefaultTimeOut, krosim::Config config = ThreeProbes()) {
    sim = std::make_unique<krosim::Simulator>(std::move(config));
    param = StartLink(GetParam(), *sim, dir, timeOut);
    ASSERT_EQ(port.Open(param), 0);
  }

  ExchangeResult Run(std::string_view command, Reply& reply, LONG lines = 1, LONG bytes = 5,
                     ExchangePolicy policy = {}) {
    return StandardExchange(port, reporter, command, lines, bytes, reply, policy);
  }

  // An exchange that must work: the link is sound again.
  void ExpectIdentification() {
    Reply reply;
    reporter.reports.clear();
    ASSERT_EQ(Run("IDO", reply).hr, S_OK);
    EXPECT_EQ(reply.Field(0), "OK00");
    EXPECT_EQ(reply.Field(1), "Kro-B2");
    EXPECT_EQ(reply.Field(2), "Ver.1.20");
    EXPECT_TRUE(reporter.reports.empty());
  }

  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> sim;
  CommParam param;
  CCommPort port;
  RecordingReporter reporter;
};

inline std::string LinkParamName(const ::testing::TestParamInfo<Link>& info) { return LinkName(info.param); }

#define INSTANTIATE_FOR_EVERY_LINK(suite)                                                                \
  INSTANTIATE_TEST_SUITE_P(Links, suite,                                                                 \
                           ::testing::Values(Link::Serial, Link::UsbUnix, Link::UsbTcp, Link::UsbSocketLink, \
                                             Link::UsbTty),                                              \
                           LinkParamName)

}  // namespace tintra::link::test
