// The instrument's settings end to end: argument checks in order, the command each setter sends,
// the copy of the settings the getters answer from, the display probe, the ID and the
// identification texts.
#include <cmath>
#include <functional>
#include <limits>

#include "connected_kro.h"

namespace {

using CommandList = std::vector<std::string>;

struct SettingCase {
  const char* name;
  std::function<HRESULT(tintra::CKro&)> call;
  ULONG result;
  LONG detail;  // 0: no report
  CommandList sent;
};

HRESULT Sync(tintra::CKro& kro, float value) { return kro.put_SyncMode(value); }

TEST_P(KroTest, SettersCheckTheirArgumentThenSendOneCommand) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  const ULONG low = 0x800401A7, high = 0x800401A8, invalid = 0x80040192;
  const std::vector<SettingCase> cases = {
      {"sync -0.5", [](auto& k) { return Sync(k, -0.5f); }, low, 423, {}},
      {"sync 3.0", [](auto& k) { return Sync(k, 3.0f); }, S_OK, 0, {"SCS,3"}},
      {"sync 3.5", [](auto& k) { return Sync(k, 3.5f); }, invalid, 402, {}},
      {"sync 39.9", [](auto& k) { return Sync(k, 39.9f); }, invalid, 402, {}},
      {"sync 40.0", [](auto& k) { return Sync(k, 40.0f); }, S_OK, 0, {"SCS,40.0"}},
      {"sync 59.94", [](auto& k) { return Sync(k, 59.94f); }, S_OK, 0, {"SCS,59.9"}},
      {"sync 200.0", [](auto& k) { return Sync(k, 200.0f); }, S_OK, 0, {"SCS,200.0"}},
      {"sync 200.1", [](auto& k) { return Sync(k, 200.1f); }, high, 424, {}},
      {"sync NaN", [](auto& k) { return Sync(k, std::numeric_limits<float>::quiet_NaN()); }, invalid, 402, {}},
      {"sync 2.7", [](auto& k) { return Sync(k, 2.7f); }, S_OK, 0, {"SCS,2"}},
      {"mode -1", [](auto& k) { return k.put_DisplayMode(-1); }, low, 423, {}},
      {"mode 10", [](auto& k) { return k.put_DisplayMode(10); }, high, 424, {}},
      {"mode 9", [](auto& k) { return k.put_DisplayMode(9); }, S_OK, 0, {"MDS,7"}},
      {"mode 5", [](auto& k) { return k.put_DisplayMode(5); }, S_OK, 0, {"MDS,5"}},
      {"mode 8", [](auto& k) { return k.put_DisplayMode(8); }, S_OK, 0, {"MDS,6"}},
      {"digits -1", [](auto& k) { return k.put_DisplayDigits(-1); }, low, 423, {}},
      {"digits 2", [](auto& k) { return k.put_DisplayDigits(2); }, high, 424, {}},
      {"digits 1", [](auto& k) { return k.put_DisplayDigits(1); }, S_OK, 0, {"SNF,1"}},
      {"averaging -1", [](auto& k) { return k.put_AveragingMode(-1); }, low, 423, {}},
      {"averaging 3", [](auto& k) { return k.put_AveragingMode(3); }, high, 424, {}},
      {"averaging 2", [](auto& k) { return k.put_AveragingMode(2); }, S_OK, 0, {"FSC,2"}},
      {"unit -1", [](auto& k) { return k.put_BrightnessUnit(-1); }, low, 423, {}},
      {"unit 2", [](auto& k) { return k.put_BrightnessUnit(2); }, high, 424, {}},
      {"unit 0", [](auto& k) { return k.put_BrightnessUnit(0); }, S_OK, 0, {"LUS,0"}},
      {"remote -1", [](auto& k) { return k.put_RemoteMode(-1); }, low, 423, {}},
      {"remote 3", [](auto& k) { return k.put_RemoteMode(3); }, high, 424, {}},
      {"remote 1", [](auto& k) { return k.put_RemoteMode(1); }, S_OK, 0, {"COM,1"}},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim->clear_commands();
    EXPECT_EQ(c.call(*kro.Get()), static_cast<HRESULT>(c.result));
    if (c.detail != 0) {
      ExpectReported(400, c.detail);
    } else {
      ExpectNothingReported();
    }
    EXPECT_EQ(Sent(), c.sent);
  }

  // The getters answer from what was accepted last.
  float sync = 0;
  ASSERT_EQ(kro->get_SyncMode(&sync), S_OK);
  EXPECT_EQ(sync, 2.0f);
  LONG value = -1;
  ASSERT_EQ(kro->get_DisplayMode(&value), S_OK);
  EXPECT_EQ(value, 8);
  ASSERT_EQ(kro->get_DisplayDigits(&value), S_OK);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(kro->get_AveragingMode(&value), S_OK);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(kro->get_BrightnessUnit(&value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(tintra::ServerWideFlags().BrightnessUnitIsFL.load());
  ASSERT_EQ(kro->put_BrightnessUnit(1), S_OK);
  EXPECT_FALSE(tintra::ServerWideFlags().BrightnessUnitIsFL.load());
  ASSERT_EQ(kro->put_SyncMode(60.0f), S_OK);
  ASSERT_EQ(kro->get_SyncMode(&sync), S_OK);
  EXPECT_EQ(sync, 60.0f);
  EXPECT_EQ(sim->state().display_mode, 6);
  EXPECT_EQ(sim->state().remote_mode, 1);

  // A refusal by the instrument changes nothing.
  sim->fail_next("SNF", "ER10");
  EXPECT_EQ(kro->put_DisplayDigits(0), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  ASSERT_EQ(kro->get_DisplayDigits(&value), S_OK);
  EXPECT_EQ(value, 1);
}

TEST_P(KroTest, GettersRefuseAMissingPointer) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  const std::vector<std::function<HRESULT(tintra::CKro&)>> getters = {
      [](auto& k) { return k.get_SyncMode(nullptr); },      [](auto& k) { return k.get_DisplayMode(nullptr); },
      [](auto& k) { return k.get_DisplayDigits(nullptr); }, [](auto& k) { return k.get_AveragingMode(nullptr); },
      [](auto& k) { return k.get_BrightnessUnit(nullptr); }, [](auto& k) { return k.get_DisplayProbe(nullptr); },
      [](auto& k) { return k.get_CalStandard(nullptr); },   [](auto& k) { return k.get_KROType(nullptr); },
      [](auto& k) { return k.get_KROVersion(nullptr); },    [](auto& k) { return k.get_Number(nullptr); },
      [](auto& k) { return k.get_PortID(nullptr); },        [](auto& k) { return k.get_ID(nullptr); },
  };
  sim->clear_commands();
  for (std::size_t i = 0; i < getters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(getters[i](*kro.Get()), E_POINTER);
    ExpectReported(400, 410);
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_P(KroTest, TheDisplayModeStaysWhileACalibrationModeIsOn) {
  const LONG port = StartSim();
  sim->modify([](krosim::InstrumentState& s) { s.analyzer_cal_mode = 1; });
  ASSERT_EQ(Connect(port), S_OK);
  sim->clear_commands();
  EXPECT_EQ(kro->put_DisplayMode(3), static_cast<HRESULT>(0x80040191));
  ExpectReported(400, 401);
  EXPECT_EQ(kro->put_DisplayMode(-1), static_cast<HRESULT>(0x800401A7));  // the range comes first
  ExpectReported(400, 423);
  EXPECT_TRUE(Sent().empty());
}

TEST_P(KroTest, TheDisplayProbeIsFoundByDefaultOrCurrentId) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ComPtr<IProbes> probes;
  ASSERT_EQ(kro->get_Probes(&probes), S_OK);
  ASSERT_EQ(probes->SetProbeID(3, OwnedBstr(u"LEFT")), S_OK);
  const auto displayProbe = [&] {
    BSTR text = nullptr;
    EXPECT_EQ(kro->get_DisplayProbe(&text), S_OK);
    return TextOfBstr(text);
  };
  sim->clear_commands();
  ASSERT_EQ(kro->put_DisplayProbe(OwnedBstr(u"P3")), S_OK);
  EXPECT_EQ(displayProbe(), "P3");
  ASSERT_EQ(kro->put_DisplayProbe(OwnedBstr(u"LEFT")), S_OK);
  EXPECT_EQ(displayProbe(), "LEFT");
  EXPECT_EQ(Sent(), (CommandList{"DPR,3", "DPR,3"}));
  EXPECT_EQ(sim->state().display_probe, 3);

  sim->clear_commands();
  EXPECT_EQ(kro->put_DisplayProbe(nullptr), static_cast<HRESULT>(0x800401A6));
  ExpectReported(400, 422);
  EXPECT_TRUE(FAILED(kro->put_DisplayProbe(OwnedBstr(u"P2"))));
  EXPECT_TRUE(test_support::TakeErrorInfo().present);  // the collection's own report
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(displayProbe(), "LEFT");

  // The memory object restores the new display probe after a status read.
  tintra::ComPtr<IMemory> memory;
  ASSERT_EQ(kro->get_Memory(&memory), S_OK);
  ASSERT_EQ(memory->put_ChannelNO(8), S_OK);
  const CommandList sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "DPR,3");
}

TEST_P(KroTest, TheDisplayProbeByNumberReadsBackAsItsDefaultId) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ComPtr<IProbes> probes;
  ASSERT_EQ(kro->get_Probes(&probes), S_OK);
  ASSERT_EQ(probes->SetProbeID(3, OwnedBstr(u"LEFT")), S_OK);
  ASSERT_EQ(kro->put_DisplayProbe(OwnedBstr(u"LEFT")), S_OK);
  sim->clear_commands();
  ASSERT_EQ(kro->SetDisplayProbe(3), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(kro->get_DisplayProbe(&text), S_OK);
  EXPECT_EQ(TextOfBstr(text), "P3");
  EXPECT_EQ(kro->CurrentStatus().DisplayProbeDigit, "3");
  EXPECT_EQ(Sent(), (CommandList{"DPR,3"}));

  struct Refusal { LONG number; LONG detail; };
  for (const Refusal r : {Refusal{0, 421}, Refusal{6, 421}, Refusal{2, 412}}) {
    SCOPED_TRACE(r.number);
    sim->clear_commands();
    EXPECT_TRUE(FAILED(kro->SetDisplayProbe(r.number)));
    ExpectReported(400, r.detail);
    EXPECT_TRUE(Sent().empty());
  }
  sim->fail_next("DPR", "ER10");
  EXPECT_TRUE(FAILED(kro->SetDisplayProbe(1)));
  EXPECT_EQ(kro->CurrentStatus().DisplayProbeDigit, "3");
  EXPECT_EQ(sim->state().display_probe, 3);
}

TEST_P(KroTest, TheIdIsUniqueAmongInstrumentsAndNoDefault) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  auto table = std::make_shared<tintra::CKroAliasID>();
  table->SetID(1, tintra::DefaultKroID(1));
  table->SetID(2, u"OTHER");
  kro->SetKroAliasTable(table);
  const auto id = [&] {
    BSTR text = nullptr;
    EXPECT_EQ(kro->get_ID(&text), S_OK);
    return TextOfBstr(text);
  };
  EXPECT_EQ(id(), "KRO1");
  for (const std::u16string refused : {u"KRO3", u"KRO1", u"OTHER"}) {
    EXPECT_EQ(kro->put_ID(OwnedBstr(refused)), static_cast<HRESULT>(0x80040193));
    ExpectReported(400, 403);
  }
  EXPECT_EQ(kro->put_ID(nullptr), static_cast<HRESULT>(0x800401A1));
  ExpectReported(400, 417);
  ASSERT_EQ(kro->put_ID(OwnedBstr(u"kro3")), S_OK);  // IDs are case-sensitive
  EXPECT_EQ(id(), "kro3");
  EXPECT_EQ(kro->put_ID(OwnedBstr(u"kro3")), static_cast<HRESULT>(0x80040193));
  ExpectReported(400, 403);
  ASSERT_EQ(kro->put_ID(OwnedBstr(u"A much longer instrument name")), S_OK);
  EXPECT_EQ(test_support::Narrow(table->GetID(1)), "A much longer instrument name");
}

TEST_P(KroTest, IdentityTexts) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  sim->clear_commands();
  BSTR text = nullptr;
  ASSERT_EQ(kro->get_KROType(&text), S_OK);
  EXPECT_EQ(TextOfBstr(text), "Kro-B2");
  ASSERT_EQ(kro->get_KROVersion(&text), S_OK);
  EXPECT_EQ(TextOfBstr(text), "Ver.1.20");
  EXPECT_EQ(Sent(), (CommandList{"IDO", "IDO"}));
  LONG number = 0;
  ASSERT_EQ(kro->get_Number(&number), S_OK);
  EXPECT_EQ(number, 1);
  LONG standard = 0;
  ASSERT_EQ(kro->get_CalStandard(&standard), S_OK);
  EXPECT_EQ(standard, sim->state().cal_standard);

  sim->fail_next("IDO", "ER10");
  EXPECT_EQ(kro->get_KROType(&text), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  // A reply without the fields gives empty texts.
  sim->garbage_next("IDO", "OK00\r");
  ASSERT_EQ(kro->get_KROVersion(&text), S_OK);
  EXPECT_EQ(TextOfBstr(text), "");
  sim->garbage_next("IDO", "OK00\r");
  ASSERT_EQ(kro->get_KROType(&text), S_OK);
  EXPECT_EQ(TextOfBstr(text), "");
}

}  // namespace
