// One simulated instrument behind a real link (the serial link on a pty, or the USB endpoint on a
// UNIX socket), a port opened on it through the device directory, and the probes, probe collection
// and output probe set its connect would build, sharing one context with that port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device_dir.h"
#include "instrument_probes.h"
#include "kro_sim.h"

namespace model_test {

enum class SimLink { Serial, Usb };

inline std::string SimLinkName(const ::testing::TestParamInfo<SimLink>& info) {
  return info.param == SimLink::Serial ? "Serial" : "Usb";
}

// Probes numbered by the digits of `attached`, with the simulator's default identities.
inline krosim::Config SimConfig(std::string_view attached) {
  krosim::Config config;
  config.probes.clear();
  for (char digit : attached) config.probes.push_back(krosim::default_probe(digit - '0'));
  return config;
}

class SimInstrumentTest : public ModelTest, public ::testing::WithParamInterface<SimLink> {
 protected:
  static constexpr LONG kTimeOut = 15000;  // a safety net only: every awaited reply comes
  static constexpr LONG kBaudRate = 38400;

  // Starts the simulator with `config`, opens the port on it and connects the probes whose digits
  // `connected` holds. The commands the port's open sent are forgotten.
  void Start(krosim::Config config, std::string_view connected) {
    sim = std::make_unique<krosim::Simulator>(std::move(config));
    if (GetParam() == SimLink::Serial) {
      sim->start_serial(dir.Entry("com7"));
      param = tintra::link::InstrumentParam(tintra::link::LinkKind::Serial, 7, kBaudRate, kTimeOut);
    } else {
      dir.WriteEntry("usb1", sim->start_usb("unix:" + dir.Entry("sim.sock")));
      param = tintra::link::InstrumentParam(tintra::link::LinkKind::Usb, 1, kBaudRate, kTimeOut);
    }
    auto port = std::make_unique<tintra::CCommPort>();
    ASSERT_EQ(port->Open(param), 0);
    ASSERT_NO_FATAL_FAILURE(
        BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(std::move(port)), connected, instrument));
    sim->clear_commands();
  }

  // Opens the port again with another time-out, for the one exchange that is to time out.
  void ReopenWithTimeOut(LONG timeOut) {
    Port().Close();
    param.TimeOut = timeOut;
    ASSERT_EQ(Port().Open(param), 0);
    sim->clear_commands();
  }

  tintra::CCommPort& Port() { return instrument.context->Port(); }
  std::vector<std::string> Commands() const { return sim->commands(); }

  void ReleaseObjects() override {
    ModelTest::ReleaseObjects();
    sim.reset();
  }

  DeviceDir dir;
  tintra::link::CommParam param;
  std::unique_ptr<krosim::Simulator> sim;
};

#define INSTANTIATE_FOR_BOTH_LINKS(suite) \
  INSTANTIATE_TEST_SUITE_P(Links, suite, ::testing::Values(SimLink::Serial, SimLink::Usb), SimLinkName)

using Commands = std::vector<std::string>;

}  // namespace model_test
