// A memory object wired to simulated probes as the instrument's connect wires it, over a port
// opened on kro-sim through the real transports.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "device_dir.h"
#include "error_info_seen.h"
#include "errors/error_reporter.h"
#include "kro_sim.h"
#include "model/memory.h"
#include "model/output_probes.h"
#include "model/probe.h"
#include "test_text.h"

enum class ModelLink { Serial, Usb };

inline std::string ModelLinkName(const ::testing::TestParamInfo<ModelLink>& info) {
  return info.param == ModelLink::Serial ? "Serial" : "Usb";
}

// Opens `port` on the simulator's link of kind `link`, mapped into `dir`.
inline tintra::link::CommParam StartSimLink(ModelLink link, krosim::Simulator& sim, const DeviceDir& dir) {
  using tintra::link::InstrumentParam;
  using tintra::link::LinkKind;
  if (link == ModelLink::Serial) {
    sim.start_serial(dir.Entry("com7"));
    return InstrumentParam(LinkKind::Serial, 7, 38400);
  }
  dir.WriteEntry("usb1", sim.start_usb("unix:" + dir.Entry("sim.sock")));
  return InstrumentParam(LinkKind::Usb, 1, 38400);
}

// The description a report of category/detail leaves, and what the thread holds.
inline void ExpectReported(LONG category, LONG detail) {
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  EXPECT_TRUE(seen.present) << category << "/" << detail;
  EXPECT_EQ(seen.description, test_support::Narrow(tintra::ErrorDescription(category, detail)))
      << category << "/" << detail;
}

inline void ExpectNothingReported() { EXPECT_FALSE(test_support::TakeErrorInfo().present); }

inline BSTR Bstr(const std::u16string& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

class OwnedBstr {
 public:
  explicit OwnedBstr(const std::u16string& text) : text_(Bstr(text)) {}
  ~OwnedBstr() { SysFreeString(text_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

inline std::string TextOfBstr(BSTR text) {
  std::string narrow = test_support::Narrow(text);
  SysFreeString(text);
  return narrow;
}

class WiredMemory : public ::testing::TestWithParam<ModelLink> {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override {
    Unwire();
    CoUninitialize();
  }

  // Releases every object and stops the simulator, so that Wire may start afresh.
  void Unwire() {
    memory.Reset();
    outputProbes.Reset();
    for (auto& probe : probes) probe.Reset();
    context.reset();
    sim.reset();
  }

  // Starts the simulator with `config` and wires probes `connected` (digits) to a memory object,
  // with the instrument's output list and display probe, on the instrument's current channel.
  // The commands of the wiring are then forgotten unless `keepCommands`.
  void Wire(krosim::Config config, const std::string& connected, bool keepCommands = false) {
    sim = std::make_unique<krosim::Simulator>(std::move(config));
    const tintra::link::CommParam param = StartSimLink(GetParam(), *sim, dir);
    context = std::make_shared<tintra::InstrumentContext>();
    ASSERT_EQ(context->Port().Open(param), 0);
    ASSERT_EQ(tintra::MakeObject(&memory, context), S_OK);
    ASSERT_EQ(tintra::MakeObject(&outputProbes, context), S_OK);
    const krosim::InstrumentState state = sim->state();
    for (const char digit : connected) {
      const LONG number = digit - '0';
      ASSERT_EQ(tintra::MakeObject(&probes[number - 1], context), S_OK);
      tintra::CProbe& probe = *probes[number - 1].Get();
      probe.SetDefaultID(tintra::DefaultProbeID(number));
      probe.SetNumber(number);
      auto record = tintra::SharedProbeMemoryStatus(context, number);
      probe.SetReference(record);
      context->ProbeAliasTable().SetID(number, tintra::DefaultProbeID(number));
      memory->SetMemoryStatusRec(number, record);
      memory->SetProbe(number, probes[number - 1].Get());
      outputProbes->SetProbe(number, probes[number - 1].Get());
    }
    tintra::IdText list;
    for (const char digit : state.output_list) list += static_cast<OLECHAR>(digit);
    outputProbes->SetFromList(list);
    memory->SetOutputProbes(outputProbes.Get());
    memory->SetDisplayProbeDigit(std::to_string(state.display_probe));
    std::string id = state.channels[state.channel].id;
    memory->SetChannel(state.channel, id);
    sim->clear_commands();
    memory->ReadChannelIDs();
    memory->RefreshMemoryStatus(1);
    if (!keepCommands) sim->clear_commands();
  }

  std::vector<std::string> Sent() { return sim->commands(); }

  LONG ChannelNO() {
    LONG channel = -2;
    EXPECT_EQ(memory->get_ChannelNO(&channel), S_OK);
    return channel;
  }
  std::string ChannelID() {
    BSTR id = nullptr;
    EXPECT_EQ(memory->get_ChannelID(&id), S_OK);
    return TextOfBstr(id);
  }

  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> sim;
  std::shared_ptr<tintra::InstrumentContext> context;
  tintra::ObjectPtr<tintra::CMemory> memory;
  tintra::ObjectPtr<tintra::COutputProbes> outputProbes;
  std::array<tintra::ObjectPtr<tintra::CProbe>, tintra::kProbeCount> probes;
};

// Probes 1 and 3, both output probes, probe 1 the display probe, channel 5 current.
inline krosim::Config TwoProbes() {
  krosim::Config config;
  config.probes = {krosim::default_probe(1), krosim::default_probe(3)};
  config.output_list = "13";
  config.channel = 5;
  return config;
}

// The commands of one memory-status read of probes 1 and 3 on `channel` with output list
// `outputList`, in display mode `mode` (0 when the mode needs no switch).
inline std::vector<std::string> StatusRead(const std::string& channel, const std::string& outputList,
                                           int mode = 0) {
  std::vector<std::string> commands = {"STR,0"};
  const bool switches = mode == 2 || mode == 3 || mode == 4 || mode == 6;
  if (switches) commands.push_back("MDS,7");
  for (const char* probe : {"1", "3"}) {
    commands.push_back(std::string("DPR,") + probe);
    commands.push_back(std::string("OPR,") + probe);
    commands.push_back("TDR," + channel);
    commands.push_back("STR,9");
  }
  commands.push_back("DPR,1");
  commands.push_back("OPR," + outputList);
  if (switches) commands.push_back("MDS," + std::to_string(mode));
  return commands;
}
