// Measuring end to end against kro-sim: the command of every display mode, which reply line
// belongs to which probe, the codes that end a reply, the FMA code-51 rule of the newer firmware,
// the zero-calibration event, and the failures of both halves.
#include <functional>
#include <map>

#include "measuring_kro.h"

namespace {

using CommandList = std::vector<std::string>;
using tintra::ComPtr;

class KroMeasureTest : public MeasuringKro {};

struct ModeCase {
  LONG mode;
  const char* command;
};

TEST_P(KroMeasureTest, EveryDisplayModeSendsItsCommandAndStoresItsValues) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("135")));
  sim->set_probe_xyz(1, 10, 20, 30);
  sim->set_probe_xyz(3, 40, 50, 60);
  sim->set_probe_xyz(5, 70, 80, 90);
  sim->modify([](krosim::InstrumentState& s) {
    for (int i : {0, 2, 4}) {
      s.probes[i].R = 10.0 + i;
      s.probes[i].G = 20.0 + i;
      s.probes[i].B = 30.0 + i;
      s.probes[i].fma = 5.5 + i;
    }
  });
  const std::vector<ModeCase> cases = {{0, "XYZ"}, {1, "XYZ"}, {5, "XYZ"}, {7, "XYZ"}, {9, "XYZ"},
                                       {2, "MES"}, {3, "MES"}, {4, "MES"}, {6, "MES"}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_NO_FATAL_FAILURE(Mode(c.mode));
    EXPECT_EQ(kro->Measure(0), S_OK);
    ExpectNothingReported();
    EXPECT_EQ(Sent(), CommandList{c.command});
    for (const LONG number : {1, 3, 5}) {
      SCOPED_TRACE(number);
      const float k = static_cast<float>(number - 1);  // index of the probe in the set-up above
      if (c.mode >= 2 && c.mode <= 4) {
        EXPECT_EQ(Read(number, &IProbe::get_RAD), 0);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_R), 10.0f + k);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_G), 20.0f + k);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_B), 30.0f + k);
      } else if (c.mode == 6) {
        EXPECT_EQ(Read(number, &IProbe::get_RFMA), 0);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_FlckrFMA), 5.5f + k);
      } else {
        const float X = 10.0f + 15.0f * k;  // 10, 40, 70
        EXPECT_EQ(Read(number, &IProbe::get_RD), 0);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_X), X);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_Y), X + 10.0f);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_Z), X + 20.0f);
        EXPECT_FLOAT_EQ(Read(number, &IProbe::get_Lv), X + 10.0f);
        EXPECT_NEAR(Read(number, &IProbe::get_sx), X / (3 * X + 30.0f), 1e-6);
      }
    }
  }
  // Values of the other kinds stay: the colour of the last colour measurement is still there.
  EXPECT_FLOAT_EQ(Read(3, &IProbe::get_X), 40.0f);
}

TEST_P(KroMeasureTest, TheArgumentIsIgnoredAndASetOfOneMeasuresOneLine) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("13")));
  sim->set_probe_xyz(3, 1, 2, 3);
  ASSERT_EQ(outputs->RemoveAll(), S_OK);
  ASSERT_EQ(outputs->Add(OwnedBstr(u"P3")), S_OK);
  sim->clear_commands();
  EXPECT_EQ(kro->Measure(5), S_OK);
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_EQ(Sent(), (CommandList{"XYZ", "XYZ"}));
  EXPECT_FLOAT_EQ(Read(3, &IProbe::get_Z), 3.0f);
  // Probe 1 left the set: its values cannot be read.
  ComPtr<IProbes> probes;
  ASSERT_EQ(kro->get_Probes(&probes), S_OK);
  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 1;
  ComPtr<IProbe> probe1;
  ASSERT_EQ(probes->get_Item(first, &probe1), S_OK);
  float x = 0;
  EXPECT_EQ(probe1->get_X(&x), static_cast<HRESULT>(0x800401AD));
}

// One probe's line carries `code`; the codes every probe ends with, by probe number.
struct LineCodeCase {
  const char* name;
  LONG mode;
  const char* firmware;
  int failingProbe;
  const char* code;
  std::map<LONG, LONG> codes;
};

TEST_P(KroMeasureTest, AbortCodesEndTheReplyAndCode51OfTheNewerFirmwareFailsEveryProbe) {
  // Output list 1, 3, 5: line 0 is probe 5's, line 1 probe 3's, line 2 probe 1's.
  const std::vector<LineCodeCase> cases = {
      {"colour ER10 on line 1", 0, "Ver.1.20", 3, "ER10", {{5, 0}, {3, 10}, {1, 10}}},
      {"colour ER15 on line 1", 7, "Ver.1.20", 3, "ER15", {{5, 0}, {3, 15}, {1, 15}}},
      {"colour ER20 on line 0", 1, "Ver.1.20", 5, "ER20", {{5, 20}, {3, 20}, {1, 20}}},
      {"colour ER51 on line 1", 5, "Ver.1.20", 3, "ER51", {{5, 0}, {3, 51}, {1, 51}}},
      {"colour ER10 on the last line", 0, "Ver.1.20", 1, "ER10", {{5, 0}, {3, 0}, {1, 10}}},
      {"colour ER22 fails its line only", 0, "Ver.1.20", 3, "ER22", {{5, 0}, {3, 22}, {1, 0}}},
      {"analyser ER10 on line 1", 2, "Ver.1.20", 3, "ER10", {{5, 0}, {3, 10}, {1, 10}}},
      {"analyser ER52 fails its line only", 4, "Ver.1.20", 5, "ER52", {{5, 52}, {3, 0}, {1, 0}}},
      {"FMA newer firmware ER51 fails all", 6, "Ver.1.20", 3, "ER51", {{5, 51}, {3, 51}, {1, 51}}},
      {"FMA newer firmware ER51 on the last line", 6, "Ver.1.20", 1, "ER51", {{5, 51}, {3, 51}, {1, 51}}},
      {"FMA older firmware ER51 aborts", 6, "Ver.2.00", 3, "ER51", {{5, 0}, {3, 51}, {1, 51}}},
      {"FMA newer firmware ER10 aborts", 6, "Ver.1.20", 3, "ER10", {{5, 0}, {3, 10}, {1, 10}}},
      {"FMA older firmware ER50 fails its line only", 6, "Ver.2.00", 5, "ER50", {{5, 50}, {3, 0}, {1, 0}}},
  };
  for (const LineCodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("135", c.firmware)));
    ASSERT_EQ(kro->GetVersionFlag(), c.firmware == std::string("Ver.1.20") ? 1 : 0);
    ASSERT_NO_FATAL_FAILURE(Mode(c.mode));
    sim->fail_probe(c.failingProbe, c.code);
    ExpectMeasurementFailed(kro->Measure(0));
    EXPECT_EQ(Sent(), CommandList{c.mode == 6 || (c.mode >= 2 && c.mode <= 4) ? "MES" : "XYZ"});
    for (const auto& [number, code] : c.codes) {
      SCOPED_TRACE(number);
      if (c.mode == 6) {
        EXPECT_EQ(Read(number, &IProbe::get_RFMA), code);
        EXPECT_EQ(Read(number, &IProbe::get_FlckrFMA) == -1.0f, code != 0);
      } else if (c.mode >= 2 && c.mode <= 4) {
        EXPECT_EQ(Read(number, &IProbe::get_RAD), code);
        EXPECT_EQ(Read(number, &IProbe::get_R) == -1.0f, code != 0);
        EXPECT_EQ(Read(number, &IProbe::get_B) == -1.0f, code != 0);
      } else {
        EXPECT_EQ(Read(number, &IProbe::get_RD), code);
        EXPECT_EQ(Read(number, &IProbe::get_X) == -1.0f, code != 0);
        if (code != 0) {
          EXPECT_EQ(Read(number, &IProbe::get_LsUser), -999.0f);
        }
      }
    }
  }
}

TEST_P(KroMeasureTest, EveryOkLineWithTheZeroCalibrationFlagFiresTheEventBeforeItsValues) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("135")));
  sim->set_probe_xyz(5, 7, 8, 9);
  ASSERT_NO_FATAL_FAILURE(Listen());
  // What probe 5 (line 0) holds at each event: before its values on the first, after on the next.
  std::vector<float> probe5X;
  ComPtr<IProbe> probe5 = Probe(5);
  sink.onCall = [&] {
    float x = 0;
    probe5->get_X(&x);
    probe5X.push_back(x);
  };

  // Lines: probe 5 "OK02", probe 3 "OK01", probe 1 "OK03".
  sim->fail_probe(5, "OK02");
  sim->fail_probe(3, "OK01");
  sim->fail_probe(1, "OK03");
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_TRUE(sink.wellFormed);
  EXPECT_EQ(probe5X, (std::vector<float>{-1.0f, 7.0f}));
  EXPECT_EQ(Read(5, &IProbe::get_RD), 2);
  EXPECT_EQ(Read(3, &IProbe::get_RD), 1);
  EXPECT_EQ(Read(1, &IProbe::get_RD), 3);
  EXPECT_FLOAT_EQ(Read(5, &IProbe::get_Z), 9.0f);

  // "OK00" fires nothing, and neither does an error line whatever its code.
  sink.calls = 0;
  sim->fail_probe(3, "ER02");
  ExpectMeasurementFailed(kro->Measure(0));
  EXPECT_EQ(sink.calls, 0);

  // A flagged probe in the analyser mode fires too, once per measurement while it asks.
  ASSERT_NO_FATAL_FAILURE(Mode(3));
  sim->fail_probe(1, "OK06", 2);
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(Read(1, &IProbe::get_RAD), 6);
}

TEST_P(KroMeasureTest, AnEmptyOutputSetRefusesBothHalvesBeforeAnythingIsSent) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("13")));
  ASSERT_EQ(outputs->RemoveAll(), S_OK);
  for (const LONG mode : {0, 2, 6, 8}) {
    SCOPED_TRACE(mode);
    ASSERT_NO_FATAL_FAILURE(Mode(mode));
    EXPECT_EQ(kro->StartMeasurement(10), static_cast<HRESULT>(0x800401AD));
    ExpectReported(400, 429);
    EXPECT_EQ(kro->ReceiveMeasurement(10), static_cast<HRESULT>(0x800401AD));
    ExpectReported(400, 429);
    EXPECT_EQ(kro->Measure(0), static_cast<HRESULT>(0x800401AD));
    ExpectReported(400, 429);
    EXPECT_TRUE(Sent().empty());
  }
}

TEST_P(KroMeasureTest, OnlyTheJeitaModeLimitsTheCount) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("1")));
  for (const LONG count : {0, 21}) {
    ASSERT_NO_FATAL_FAILURE(Mode(8));
    EXPECT_EQ(kro->StartMeasurement(count), static_cast<HRESULT>(0x80040192));
    ExpectReported(400, 402);
    EXPECT_TRUE(Sent().empty());
    ASSERT_NO_FATAL_FAILURE(Mode(0));
    EXPECT_EQ(kro->StartMeasurement(count), S_OK);
    EXPECT_EQ(kro->ReceiveMeasurement(count), S_OK);
    EXPECT_EQ(Sent(), CommandList{"XYZ"});
  }
}

// Replies no instrument should send: every probe whose line cannot be read fails, with the
// unreadable code 99 and its values invalidated; nothing is read beyond what arrived.
TEST_P(KroMeasureTest, UnreadableLinesFailTheirProbes) {
  struct Garbage {
    const char* name;
    std::string bytes;
    LONG code3, code1;  // line 0 is probe 3's, line 1 probe 1's
  };
  const std::vector<Garbage> cases = {
      {"no values", "OK00,3\rOK00,1,1,2,3\r", 99, 0},
      {"a value that is no number", "OK00,3,1,2,x\rOK00,1,1,2,3\r", 99, 0},
      {"a number with trailing text", "OK00,3,1,2,3.5.5\rOK00,1,1,2,3\r", 99, 0},
      {"an unreadable code", "OKxx,3,1,2,3\rOK00,1,1,2,3\r", 99, 0},
      {"no result field", "\x01\x02\rOK00,1,1,2,3\r", 99, 0},
      {"NULs inside", std::string("OK00,3,1\0\0,3\rOK00,1,1,2,3\r", 26), 99, 0},
      {"an error line of garbage", "ER\rOK00,1,1,2,3\r", 99, 0},
      {"infinity", "OK00,3,1,inf,3\rOK00,1,1e999,2,3\r", 99, 99},
  };
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("13")));
  for (const Garbage& c : cases) {
    SCOPED_TRACE(c.name);
    sim->garbage_next("XYZ", c.bytes);
    ExpectMeasurementFailed(kro->Measure(0));
    EXPECT_EQ(Read(3, &IProbe::get_RD), c.code3);
    EXPECT_EQ(Read(1, &IProbe::get_RD), c.code1);
    EXPECT_EQ(Read(3, &IProbe::get_X), -1.0f);
    if (c.code1 == 0) {
      EXPECT_FLOAT_EQ(Read(1, &IProbe::get_Z), 3.0f);
    }
  }
  // The link works on as before.
  sim->set_probe_xyz(3, 4, 5, 6);
  EXPECT_EQ(kro->Measure(0), S_OK);
  EXPECT_FLOAT_EQ(Read(3, &IProbe::get_Y), 5.0f);
}

TEST_P(KroMeasureTest, APortFailureInEitherHalfIsReportedWithThePortCode) {
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("13")));
  if (!Serial()) {
    // The socket closed by the instrument: the command cannot be sent.
    sim->disconnect_next("SNF");
    EXPECT_EQ(kro->put_DisplayDigits(1), E_FAIL);
    ExpectPortReported();
    sim->clear_commands();
    EXPECT_EQ(kro->StartMeasurement(10), E_FAIL);
    ExpectPortReported();
    EXPECT_TRUE(Sent().empty());
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("13")));
  }
  // The reply never completes: the link goes away after the command.
  sim->disconnect_next("XYZ");
  EXPECT_EQ(kro->Measure(0), E_FAIL);
  ExpectPortReported();
  // A reply too long for the receive buffer is a receive failure, not a value.
  ASSERT_NO_FATAL_FAILURE(StartMeasuring(Probes("1")));
  ASSERT_NO_FATAL_FAILURE(Mode(2));
  sim->overlong_next("MES", 600);
  if (Serial()) {
    EXPECT_EQ(kro->Measure(0), E_FAIL);
    ExpectPortReported();
    EXPECT_EQ(Read(1, &IProbe::get_RAD), -1);
  } else {
    // The USB receive takes the first transfer of the line: no line of it can be read.
    ExpectMeasurementFailed(kro->Measure(0));
    EXPECT_EQ(Read(1, &IProbe::get_RAD), 99);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, KroMeasureTest, ::testing::Values(ModelLink::Serial, ModelLink::Usb),
                         ModelLinkName);

}  // namespace
