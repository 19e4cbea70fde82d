// An instrument object connected to kro-sim through the real transports, with a runtime folder
// of the test's own so that port mutexes never meet another test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/kro.h"
#include "runtime_folder.h"
#include "model/server_flags.h"
#include "wired_memory.h"

using test_support::RuntimeFolder;

// Where the simulator's link is mapped, and the port number that reaches it.
struct SimPort {
  LONG port;
  bool serial;
};

class KroTest : public ::testing::TestWithParam<ModelLink> {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override {
    kro.Reset();
    sim.reset();
    CoUninitialize();
  }

  bool Serial() const { return GetParam() == ModelLink::Serial; }

  // Starts the simulator on the fixture's link: COM7 for the serial link, USB unit 1 for the
  // socket. Returns the port number to connect.
  LONG StartSim(krosim::Config config = TwoProbes()) {
    sim = std::make_unique<krosim::Simulator>(std::move(config));
    if (Serial()) {
      sim->start_serial(dir.Entry("com7"));
      return 7;
    }
    dir.WriteEntry("usb1", sim->start_usb("unix:" + dir.Entry("sim.sock")));
    return 1;
  }


  // A new instrument object connected as instrument `number` with probes `probes`.
  HRESULT Connect(LONG port, const std::u16string& probes = u"13", LONG number = 1, LONG baud = 38400) {
    kro.Reset();
    EXPECT_EQ(tintra::MakeObject(&kro), S_OK);
    return kro->Connect(number, tintra::IdText(probes.begin(), probes.end()), port, baud);
  }

  std::vector<std::string> Sent() { return sim->commands(); }

  RuntimeFolder runtime;
  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> sim;
  tintra::ObjectPtr<tintra::CKro> kro;
};

// What a connect of probes 1 and 3 sends after the remote lock, on an instrument whose current
// channel is 5 and whose output list is "13", on a serial link when `serial`.
inline std::vector<std::string> ConnectCommands(bool serial) {
  std::vector<std::string> commands;
  if (serial) commands.push_back("A");
  for (const char* c : {"COM,2", "STR,0", "STR,1", "STR,2", "STR,3", "STR,4", "STR,5", "STR,6", "STR,7", "STR,8",
                        "MCH,00", "STR,9", "MCH, 5", "STR,10", "STR,11", "STR,12", "STR,13", "STR,14"}) {
    commands.push_back(c);
  }
  if (serial) commands.push_back("A");
  commands.push_back("OPR,1");
  commands.push_back("OPR,13");
  for (int channel = 0; channel < 100; ++channel) {
    commands.push_back((channel < 10 ? "MCH,0" : "MCH,") + std::to_string(channel));
    commands.push_back("STR,4");
  }
  commands.push_back("MCH, 5");
  for (int read = 0; read < 2; ++read) {
    const std::vector<std::string> status = StatusRead("5", "13");
    commands.insert(commands.end(), status.begin(), status.end());
  }
  commands.push_back("IDO");
  commands.push_back("IDO");
  return commands;
}
