// One simulated instrument on one kind of link, mapped through a throw-away device directory,
// and a port opened on it through the real transports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_dir.h"
#include "host_input.h"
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

// Maps the simulator's link into the device directory and returns the record that opens it;
// `hostEnd` receives the end the port opens, for AwaitHostInput.
inline CommParam StartLink(Link link, krosim::Simulator& sim, const DeviceDir& dir, LONG timeOut,
                           std::string* hostEnd = nullptr) {
  std::string end;
  CommParam param;
  switch (link) {
    case Link::Serial:
      end = sim.start_serial(dir.Entry("com7"));
      param = InstrumentParam(LinkKind::Serial, 7, kBaudRate, timeOut);
      break;
    case Link::UsbUnix:
      end = sim.start_usb("unix:" + dir.Entry("sim.sock"));
      dir.WriteEntry("usb1", end);
      param = InstrumentParam(LinkKind::Usb, 1, kBaudRate, timeOut);
      break;
    case Link::UsbTcp:
      end = sim.start_usb("tcp:127.0.0.1:0");
      dir.WriteEntry("usb2", end);
      param = InstrumentParam(LinkKind::Usb, 2, kBaudRate, timeOut);
      break;
    case Link::UsbSocketLink:
      end = sim.start_usb("unix:" + dir.Entry("sim.sock"));
      dir.LinkEntry("usb3", dir.Entry("sim.sock"));
      param = InstrumentParam(LinkKind::Usb, 3, kBaudRate, timeOut);
      break;
    case Link::UsbTty:
      end = sim.start_serial(dir.Entry("usb4"));
      param = InstrumentParam(LinkKind::Usb, 4, kBaudRate, timeOut);
      break;
  }
  if (hostEnd) *hostEnd = end;
  return param;
}

// The time-out the connect routine opens with.
inline constexpr LONG kDefaultTimeOut = 15000;
// A time-out no sound exchange comes near, even on a loaded machine: it only bounds a test
// whose link has failed.
inline constexpr LONG kSafetyNetTimeOut = CCommPort::kMaxTimeOut;

// Opens `port` as the connect routine does. A serial open's presence probe waits for its answer
// only as long as the record's time-out; when that is short, the port is first opened and closed
// with kSafetyNetTimeOut, so that the short probe finds the simulator serving, not starting up.
inline LONG OpenPort(CCommPort& port, const CommParam& param) {
  if (param.PortID != OLESTR("USB") && param.TimeOut < kDefaultTimeOut) {
    CommParam patient = param;
    patient.TimeOut = kSafetyNetTimeOut;
    if (LONG opened = port.Open(patient)) return opened;
    port.Close();
  }
  return port.Open(param);
}

// Sends `command` and receives its reply with the given time-out, whatever the port's own, and
// splits it; the port's code.
inline LONG ExchangeWithin(CCommPort& port, LONG timeOut, std::string_view command, Reply& reply,
                           LONG lines = 1, LONG bytes = 5) {
  const std::string text = std::string(command) + "\r";
  if (LONG sent = port.Send(text.c_str(), timeOut)) return sent;
  reply.Reset();
  if (LONG received = port.Receive(reply.Data(), reply.Capacity(), lines, bytes, timeOut)) return received;
  reply.Split(lines);
  return 0;
}

inline krosim::Config ThreeProbes() {
  krosim::Config config;
  config.probes = {krosim::default_probe(1), krosim::default_probe(3), krosim::default_probe(5)};
  config.output_list = "135";
  return config;
}

class LinkTest : public ::testing::TestWithParam<Link> {
 protected:
  // For the exchanges that are meant to time out; everything that must succeed after them runs
  // with kSafetyNetTimeOut.
  static constexpr LONG kShortTimeOut = 200;

  void Start(LONG timeOut = kDefaultTimeOut, krosim::Config config = ThreeProbes()) {
    sim = std::make_unique<krosim::Simulator>(std::move(config));
    param = StartLink(GetParam(), *sim, dir, timeOut, &hostEnd);
    ASSERT_EQ(OpenPort(port, param), 0);
  }

  ExchangeResult Run(std::string_view command, Reply& reply, LONG lines = 1, LONG bytes = 5,
                     ExchangePolicy policy = {}) {
    return StandardExchange(port, reporter, command, lines, bytes, reply, policy);
  }

  // An exchange that must work, whatever time-out the port was opened with: the link is sound
  // again.
  void ExpectIdentification() {
    Reply reply;
    ASSERT_EQ(ExchangeWithin(port, kSafetyNetTimeOut, "IDO", reply), 0);
    EXPECT_EQ(reply.Field(0), "OK00");
    EXPECT_EQ(reply.Field(1), "Kro-B2");
    EXPECT_EQ(reply.Field(2), "Ver.1.20");
  }

  // Waits until a reply the port has not read has arrived at its end of the link.
  bool HostInputArrives() const { return AwaitHostInput(hostEnd, kSafetyNetTimeOut); }

  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> sim;
  CommParam param;
  std::string hostEnd;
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
