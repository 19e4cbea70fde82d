// The instrument object's connect end to end: the exact commands of a connect, every refusal of
// the connect, the port mutex between objects and processes, the transport choice, the model
// table and the teardown.
#include <chrono>

#include "connected_kro.h"
#include "mutex_holder_process.h"

namespace {

using CommandList = std::vector<std::string>;

LONG ProbeCount(tintra::CKro& kro) {
  tintra::ComPtr<IProbes> probes;
  EXPECT_EQ(kro.get_Probes(&probes), S_OK);
  LONG count = -1;
  if (probes) {
    EXPECT_EQ(probes->get_Count(&count), S_OK);
  }
  return count;
}

std::string PortID(tintra::CKro& kro) {
  BSTR id = nullptr;
  EXPECT_EQ(kro.get_PortID(&id), S_OK);
  return TextOfBstr(id);
}

TEST_P(KroTest, ASuccessfulConnectSendsTheFixedSequence) {
  const LONG port = StartSim();
  sim->modify([](krosim::InstrumentState& s) { s.analyzer_cal_done = {1, 0, 1, 1}; });
  ASSERT_EQ(Connect(port), S_OK);
  EXPECT_EQ(Sent(), ConnectCommands(Serial()));
  EXPECT_EQ(sim->state().remote_mode, 2);
  EXPECT_EQ(kro->GetPortKind(), Serial() ? 0 : 1);
  EXPECT_EQ(PortID(*kro.Get()), Serial() ? "COM7" : "USB");
  EXPECT_EQ(kro->GetModelCode(), 0);
  EXPECT_EQ(kro->GetVersionFlag(), 1);  // "Ver.1.20"
  EXPECT_EQ(kro->GetDefaultID(), tintra::DefaultKroID(1));
  EXPECT_EQ(ProbeCount(*kro.Get()), 2);
  const tintra::KroStatus& status = kro->CurrentStatus();
  EXPECT_EQ(status.ChannelNO, 5);
  EXPECT_EQ(status.AttachedProbes, "13");
  EXPECT_EQ(status.OutputProbeList, "13");
  EXPECT_EQ(status.DisplayProbeDigit, "1");
  EXPECT_EQ(status.CalStandard, sim->state().cal_standard);
  EXPECT_EQ(status.AnalyzerCalDone, (std::array<LONG, 4>{1, 0, 1, 1}));
  BSTR display = nullptr;
  ASSERT_EQ(kro->get_DisplayProbe(&display), S_OK);
  EXPECT_EQ(TextOfBstr(display), "P1");
  tintra::ComPtr<IMemory> memory;
  ASSERT_EQ(kro->get_Memory(&memory), S_OK);
  LONG channel = -1;
  ASSERT_EQ(memory->get_ChannelNO(&channel), S_OK);
  EXPECT_EQ(channel, 5);
  tintra::ComPtr<IOutputProbes> outputs;
  ASSERT_EQ(kro->get_OutputProbes(&outputs), S_OK);
  LONG members = 0;
  ASSERT_EQ(outputs->get_Count(&members), S_OK);
  EXPECT_EQ(members, 2);
}

TEST_P(KroTest, TheConnectStringNamesTheProbes) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port, u"1x9"), S_OK);
  EXPECT_EQ(ProbeCount(*kro.Get()), 1);
  ASSERT_EQ(Connect(port, u"11"), S_OK);
  EXPECT_EQ(ProbeCount(*kro.Get()), 1);
  ASSERT_EQ(Connect(port, u"3113"), S_OK);
  EXPECT_EQ(ProbeCount(*kro.Get()), 2);
}

struct ConnectRefusal {
  const char* name;
  std::u16string probes;
  LONG number;
  LONG category;
  LONG detail;
  ULONG result;
};

TEST_P(KroTest, ConnectRefusals) {
  const LONG port = StartSim();
  const std::vector<ConnectRefusal> refusals = {
      {"number 0", u"1", 0, 400, 407, 0x80040197},
      {"number 6", u"1", 6, 400, 407, 0x80040197},
      {"no probe 1", u"3", 1, 400, 411, 0x8004019B},
      {"probe 2 not attached", u"12", 1, 400, 412, 0x8004019C},
  };
  for (const ConnectRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    sim->clear_commands();
    EXPECT_EQ(Connect(port, refusal.probes, refusal.number), static_cast<HRESULT>(refusal.result));
    ExpectReported(refusal.category, refusal.detail);
    if (refusal.detail == 407) {
      EXPECT_TRUE(Sent().empty());
    }
    // The port mutex is free again once the object is gone.
    kro.Reset();
  }
  ASSERT_EQ(Connect(port), S_OK);
}

TEST_P(KroTest, AnInstrumentThatDoesNotAnswerTheRemoteLockOrTheStatusIsRefused) {
  const LONG port = StartSim();
  sim->fail_next("COM", "ER10");
  EXPECT_EQ(Connect(port), tintra::KroCodeResult(99));
  ExpectReported(500, 99);
  EXPECT_EQ(Sent().back(), "COM,2");

  sim->clear_commands();
  sim->disconnect_next("STR,3");
  EXPECT_EQ(Connect(port), tintra::KroCodeResult(99));
  ExpectReported(500, 99);
  // The simulator makes the hung-up line anew before it records the command it hung up on:
  // once that is recorded, the next connect finds the line.
  const CommandList answered = Sent();
  const std::size_t withHangUp = answered.size() + (answered.back() == "STR,3" ? 0 : 1);
  ASSERT_TRUE(sim->wait_for_commands(withHangUp, std::chrono::seconds(30)));
  // The status read ended at the query that failed.
  const CommandList sent = Sent();
  EXPECT_EQ(sent.back(), "STR,3");
  EXPECT_NE(std::find(sent.begin(), sent.end(), "STR,2"), sent.end());
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "STR,4"), sent.end());
  kro.Reset();

  sim->fail_next("IDO", "ER10");
  EXPECT_EQ(Connect(port), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  kro.Reset();
  ASSERT_EQ(Connect(port), S_OK);
}

TEST_P(KroTest, RefusedStatusQueriesLeaveTheirInitialValues) {
  const LONG port = StartSim();
  sim->fail_next("STR,9", "ER10");
  sim->fail_next("STR,1", "ER10");
  sim->fail_next("STR,14", "ER10");
  ASSERT_EQ(Connect(port), S_OK);
  EXPECT_EQ(kro->CurrentStatus().CalStandard, -1);
  EXPECT_EQ(kro->CurrentStatus().SyncMode, -1);
  EXPECT_EQ(kro->CurrentStatus().AnalyzerCalDone, (std::array<LONG, 4>{0, 0, 0, 0}));
  float sync = 0;
  ASSERT_EQ(kro->get_SyncMode(&sync), S_OK);
  EXPECT_EQ(sync, -1.0f);

  // With channel 0 refused, the calibration standard is not even asked for.
  kro.Reset();
  sim->clear_commands();
  sim->fail_next("MCH,00", "ER10");
  ASSERT_EQ(Connect(port), S_OK);
  EXPECT_EQ(kro->CurrentStatus().CalStandard, -1);
  const CommandList sent = Sent();
  const auto select0 = std::find(sent.begin(), sent.end(), "MCH,00");
  ASSERT_NE(select0, sent.end());
  EXPECT_EQ(*(select0 + 1), "MCH, 5");
}

TEST_P(KroTest, TheChannelIdKeepsItsInnerSpacesAndSeparators) {
  krosim::Config config = TwoProbes();
  config.channel_ids = {"", "", "", "", "", "AB,,CD"};
  const LONG port = StartSim(config);
  ASSERT_EQ(Connect(port), S_OK);
  EXPECT_EQ(kro->CurrentStatus().ChannelID, "AB  CD");
}

struct ModelCase {
  std::string model;
  std::string version;
  LONG code;
  LONG versionFlag;
};

TEST_P(KroTest, TheModelTableAndTheVersionFlag) {
  const std::vector<ModelCase> cases = {
      {"Kro-B2", "Ver.1.20", 0, 1},  {"Kro-B2S", "Ver.2.00", 1, 0}, {"Kro-A1", "V1.1", 2, 0},
      {"Kro-B2SU", "Ver.1", 3, 1},   {"kro-b2", "abcd1", 3, 1},     {"Kro-C3", "Ver.1.00", 5, 1},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.model + " " + c.version);
    krosim::Config config = TwoProbes();
    config.model = c.model;
    config.version = c.version;
    kro.Reset();
    sim.reset();
    const LONG port = StartSim(config);
    ASSERT_EQ(Connect(port), S_OK);
    EXPECT_EQ(kro->GetModelCode(), c.code);
    EXPECT_EQ(kro->GetVersionFlag(), c.versionFlag);
  }
  EXPECT_TRUE(tintra::ServerWideFlags().KroC3Connected.load());
}

TEST_P(KroTest, APortHeldByAnotherObjectOrProcessIsRefusedUntilItsOwnerIsGone) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ObjectPtr<tintra::CKro> second;
  ASSERT_EQ(tintra::MakeObject(&second), S_OK);
  sim->clear_commands();
  EXPECT_EQ(second->Connect(2, u"1", port, 38400), static_cast<HRESULT>(0x800401AB));
  ExpectReported(400, 427);
  EXPECT_TRUE(Sent().empty());
  kro.Reset();  // the owner goes: its mutex with it
  EXPECT_EQ(second->Connect(2, u"1", port, 38400), S_OK);
  second.Reset();

  auto owner = std::make_unique<Holder>("Mutex" + std::to_string(port));
  ASSERT_EQ(owner->ReadLine(), "created");
  sim->clear_commands();
  EXPECT_EQ(Connect(port), static_cast<HRESULT>(0x800401AB));
  ExpectReported(400, 427);
  EXPECT_TRUE(Sent().empty());
  owner.reset();  // its input ends: the process closes the mutex and exits
  EXPECT_EQ(Connect(port), S_OK);
}

TEST_P(KroTest, AccessorsBeforeConnectAndWithoutAPointer) {
  ASSERT_EQ(tintra::MakeObject(&kro), S_OK);
  tintra::ComPtr<IProbes> probes;
  EXPECT_EQ(kro->get_Probes(&probes), static_cast<HRESULT>(0x800401A9));
  ExpectReported(400, 425);
  tintra::ComPtr<IOutputProbes> outputs;
  EXPECT_EQ(kro->get_OutputProbes(&outputs), static_cast<HRESULT>(0x800401A9));
  ExpectReported(400, 425);
  tintra::ComPtr<IMemory> memory;
  EXPECT_EQ(kro->get_Memory(&memory), static_cast<HRESULT>(0x800401A9));
  ExpectReported(400, 425);
  tintra::ComPtr<IProbe> single;
  EXPECT_EQ(kro->get_SingleProbe(&single), static_cast<HRESULT>(0x800401A9));
  ExpectReported(400, 425);
  EXPECT_EQ(kro->get_Probes(nullptr), E_POINTER);
  ExpectReported(400, 410);
  EXPECT_EQ(kro->get_SingleProbe(nullptr), E_POINTER);
  ExpectReported(400, 410);

  const LONG port = StartSim();
  kro.Reset();
  ASSERT_EQ(Connect(port), S_OK);
  EXPECT_EQ(kro->get_SingleProbe(&single), static_cast<HRESULT>(0x800401A9));
  ExpectReported(400, 425);
  kro->TakeSingleProbe();
  ASSERT_EQ(kro->get_SingleProbe(&single), S_OK);
  LONG number = 0;
  ASSERT_EQ(single->get_Number(&number), S_OK);
  EXPECT_EQ(number, 1);
}

TEST_P(KroTest, ChildrenOutliveTheInstrumentAndFindItsPortClosed) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ComPtr<IMemory> memory;
  ASSERT_EQ(kro->get_Memory(&memory), S_OK);
  tintra::ComPtr<IProbes> probes;
  ASSERT_EQ(kro->get_Probes(&probes), S_OK);
  kro.Reset();
  sim->clear_commands();
  EXPECT_EQ(memory->put_ChannelNO(3), E_FAIL);
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  EXPECT_TRUE(seen.present);
  LONG count = 0;
  ASSERT_EQ(probes->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(Sent().empty());
  // Teardown sent nothing, and the port number is free.
  ASSERT_EQ(Connect(port), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Links, KroTest, ::testing::Values(ModelLink::Serial, ModelLink::Usb), ModelLinkName);

}  // namespace
