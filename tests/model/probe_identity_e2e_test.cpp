// Serial number and type against kro-sim through a real pty and a real socket: the "RPR" and "IDP"
// queries each read sends, the probe type table, and failed queries (error replies, garbage, a
// closed port, silence), which are reported but leave the getters successful with the last value.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sim_instrument.h"

namespace model_test {
namespace {

class ProbeIdentityE2e : public SimInstrumentTest {
 protected:
  // The getters' results, with the HRESULT checked: they succeed whatever the query did.
  std::string SerialNO(LONG number) {
    BSTR text = nullptr;
    EXPECT_EQ(instrument.ProbeItf(number)->get_SerialNO(&text), S_OK);
    return TakeText(text);
  }
  ComPtr<IProbeInfo> Info(LONG number) {
    ComPtr<IProbeInfo> info;
    EXPECT_EQ(instrument.probe[number - 1]->QueryInterface(IID_IProbeInfo, reinterpret_cast<void**>(&info)), S_OK);
    return info;
  }
  std::string TypeName(LONG number) {
    BSTR text = nullptr;
    EXPECT_EQ(Info(number)->get_TypeName(&text), S_OK);
    return TakeText(text);
  }
  LONG TypeNO(LONG number) {
    LONG type = 0;
    EXPECT_EQ(Info(number)->get_TypeNO(&type), S_OK);
    return type;
  }
  void SetSimType(LONG number, int type) {
    sim->modify([&](krosim::InstrumentState& s) { s.probes[number - 1].type = type; });
  }
};

TEST_P(ProbeIdentityE2e, SerialNumberIsAskedOnEveryRead) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("12"), "12"));
  EXPECT_EQ(SerialNO(2), "20000002");
  EXPECT_EQ(SerialNO(1), "20000001");
  sim->modify([](krosim::InstrumentState& s) { s.probes[1].serial = "31415926"; });
  EXPECT_EQ(SerialNO(2), "31415926");
  EXPECT_EQ(Commands(), (model_test::Commands{"RPR,2", "RPR,1", "RPR,2"}));
  EXPECT_EQ(Described(), "");
  // A missing result pointer asks nothing.
  EXPECT_EQ(instrument.ProbeItf(1)->get_SerialNO(nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
  EXPECT_EQ(Commands().size(), 3u);
}

TEST_P(ProbeIdentityE2e, TypeNumbersAreNamedByTheProbeTypeTable) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("1"), "1"));
  const struct {
    int type;
    const char* name;
  } rows[] = {
      {1001, "Kro-A1"},  {1002, "Kro-A1H"},  {2100, "Kro-B2"},  {2101, "Kro-B2S"}, {2112, "Kro-B2U"},
      {2113, "Kro-B2SU"}, {2500, "Kro-C3A"}, {2501, "Kro-C3B"}, {2512, "Kro-C3C"}, {2513, "Kro-C3D"},
      {2502, "------"},  {0, "------"},     {-2100, "------"}, {1000, "------"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    SetSimType(1, row.type);
    sim->clear_commands();
    EXPECT_EQ(TypeName(1), row.name);
    EXPECT_EQ(TypeNO(1), row.type);
    EXPECT_EQ(Commands(), (model_test::Commands{"IDP,1", "IDP,1"}));
  }
  EXPECT_EQ(Info(1)->get_TypeNO(nullptr), E_POINTER);
  EXPECT_EQ(Info(1)->get_TypeName(nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
}

// Each failure is reported under IProbe and passed on to no one: the getter returns the value of
// the last successful query (nothing for a probe never asked successfully).
TEST_P(ProbeIdentityE2e, FailedQueriesAreReportedButNotPassedOn) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("12"), "12"));
  SetSimType(1, 2113);
  ASSERT_EQ(SerialNO(1), "20000001");
  ASSERT_EQ(TypeNO(1), 2113);
  const struct {
    const char* what;
    const char* fault;  // a reply code, or "garbage"
    const char* description;
  } rows[] = {
      {"invalid command", "ER10", "KRO Command Error\n--invalid command\ncheck program"},
      {"code 09", "ER09", "KRO Command Error\n10"},
      {"code 00", "ER00", "KRO Command Error\nKRO Command Error\n"},
      {"code 77", "ER77", "KRO Command Error\n"},
      {"no reply field", "garbage", "KRO Command Error\n99"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* command : {"RPR", "IDP"}) {
      if (std::string(row.fault) == "garbage") {
        sim->garbage_next(command);
      } else {
        sim->fail_next(command, row.fault);
      }
    }
    sim->modify([](krosim::InstrumentState& s) { s.probes[0].serial = "99999999"; s.probes[0].type = 2500; });
    EXPECT_EQ(SerialNO(1), "20000001");
    const test_support::ErrorSeen serial = test_support::TakeErrorInfo();
    EXPECT_EQ(serial.description, row.description);
    EXPECT_EQ(test_support::GuidText(serial.guid), test_support::GuidText(IID_IProbe));
    EXPECT_EQ(TypeName(1), "Kro-B2SU");
    EXPECT_EQ(Described(), row.description);
    sim->modify([](krosim::InstrumentState& s) { s.probes[0].serial = "20000001"; s.probes[0].type = 2113; });
  }
  // A probe never asked successfully has nothing to fall back on.
  sim->fail_next("RPR", "ER10");
  sim->fail_next("IDP", "ER10");
  EXPECT_EQ(SerialNO(2), "");
  EXPECT_EQ(TypeNO(2), -1);
  EXPECT_EQ(Described(), "KRO Command Error\n--invalid command\ncheck program");
  // An "OK" with another code is no error reply: the value is taken.
  sim->fail_next("RPR", "OK02");
  EXPECT_EQ(SerialNO(2), "20000002");
  EXPECT_EQ(Described(), "");
}

TEST_P(ProbeIdentityE2e, PortFailuresAreReportedButNotPassedOn) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("1"), "1"));
  SetSimType(1, 2501);
  ASSERT_EQ(SerialNO(1), "20000001");
  ASSERT_EQ(TypeName(1), "Kro-C3B");

  // Silence: the receive times out (this port waits briefly, and nothing else is asked of it).
  ASSERT_NO_FATAL_FAILURE(ReopenWithTimeOut(300));
  sim->silence_next("RPR");
  EXPECT_EQ(SerialNO(1), "20000001");
  EXPECT_EQ(Described(), "Communication Port Error\n" + std::string(GetParam() == SimLink::Serial
                                                                        ? "--fail RS receiving(timeout)\n--check hard"
                                                                        : "--fail USB receiving\n--check hard"));
  ASSERT_TRUE(sim->wait_for_commands(1, std::chrono::seconds(30)));
  EXPECT_EQ(Commands(), (model_test::Commands{"RPR,1"}));

  // A closed port: the send fails.
  Port().Close();
  sim->clear_commands();
  EXPECT_EQ(TypeName(1), "Kro-C3B");
  EXPECT_EQ(Described(), "Communication Port Error\n" + std::string(GetParam() == SimLink::Serial
                                                                        ? "--RS already closed\n--chek program"
                                                                        : "--fail USB sending\n--check hard"));
  EXPECT_EQ(TypeNO(1), 2501);
  EXPECT_EQ(SerialNO(1), "20000001");
  EXPECT_TRUE(Commands().empty());
}

TEST_P(ProbeIdentityE2e, AClonedProbeAsksTheInstrumentForItsSourcesNumber) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("123"), "123"));
  ASSERT_EQ(instrument.outputProbes->Add(Bstr(OLESTR("P3"))), S_OK);
  SetSimType(3, 2112);
  EXPECT_EQ(TypeNO(3), 2112);
  ComPtr<IOutputProbes> clone;
  ASSERT_EQ(instrument.outputProbes->Clone(&clone), S_OK);
  ComPtr<IProbe> copy;
  ASSERT_EQ(clone->get_ItemOfNumber(3, &copy), S_OK);
  sim->clear_commands();
  BSTR serial = nullptr;
  ASSERT_EQ(copy->get_SerialNO(&serial), S_OK);
  EXPECT_EQ(TakeText(serial), "20000003");
  ComPtr<IProbeInfo> info;
  ASSERT_EQ(copy.As(IID_IProbeInfo, &info), S_OK);
  SetSimType(3, 2113);
  BSTR name = nullptr;
  ASSERT_EQ(info->get_TypeName(&name), S_OK);
  EXPECT_EQ(TakeText(name), "Kro-B2SU");
  EXPECT_EQ(Commands(), (model_test::Commands{"RPR,3", "IDP,3"}));
}

INSTANTIATE_FOR_BOTH_LINKS(ProbeIdentityE2e);

}  // namespace
}  // namespace model_test
