// What a probe shares with its instrument stays valid for as long as anything refers to it: a
// clone of the output probe set, kept after every other owner (the instrument's probes, its
// probe collection, its output probe set, the context itself) has gone, still reads its values,
// its ID from the alias table, its reference-derived quantities and, through the port, its serial
// number.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "sim_instrument.h"

namespace model_test {
namespace {

class SharedContextE2e : public SimInstrumentTest {
 protected:
  void ReleaseObjects() override {
    clone_.Reset();
    SimInstrumentTest::ReleaseObjects();
  }
  ComPtr<IOutputProbes> clone_;
};

TEST_P(SharedContextE2e, AClonedSetOutlivesEveryOtherOwner) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("13"), "13"));
  *instrument.context->ProbeMemoryStatusRec(3) = {-1, -1, -1, 0.3127f, 0.329f, 100};
  ASSERT_EQ(instrument.outputProbes->AddAll(), S_OK);
  instrument.Probe(3).StoreXYZ(95.047, 100, 108.883);
  ASSERT_EQ(instrument.probes->SetProbeID(3, Bstr(OLESTR("Right"))), S_OK);
  ASSERT_EQ(instrument.outputProbes->Clone(&clone_), S_OK);

  std::weak_ptr<tintra::InstrumentContext> context = instrument.context;
  instrument = {};
  ASSERT_FALSE(context.expired()) << "the clone's probes hold the context";
  sim->clear_commands();

  ComPtr<IProbe> copy;
  ASSERT_EQ(clone_->get_ItemOfNumber(3, &copy), S_OK);
  EXPECT_EQ(IdOf(copy.Get()), "Right");
  float value = 0;
  ASSERT_EQ(copy->get_Lv(&value), S_OK);
  EXPECT_EQ(value, 100.0f);
  ASSERT_EQ(copy->get_LsUser(&value), S_OK);
  EXPECT_NEAR(value, 100, 1e-3);
  BSTR serial = nullptr;
  ASSERT_EQ(copy->get_SerialNO(&serial), S_OK);
  EXPECT_EQ(TakeText(serial), "20000003");
  EXPECT_EQ(Described(), "");
  EXPECT_EQ(Commands(), (model_test::Commands{"RPR,3"}));

  copy.Reset();
  clone_.Reset();
  EXPECT_TRUE(context.expired()) << "the last owner took the context with it";
}

// A probe kept alone keeps its alias table and record; the output set kept alone keeps its probes.
TEST_P(SharedContextE2e, AProbeOrASetKeptAloneStillWorks) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("12"), "12"));
  ComPtr<IProbe> probe2(instrument.ProbeItf(2));
  ComPtr<IOutputProbes> set(instrument.outputProbes.Get());
  std::weak_ptr<tintra::InstrumentContext> context = instrument.context;
  instrument = {};
  sim->clear_commands();

  ASSERT_EQ(set->Add(Bstr(OLESTR("P1"))), S_OK);
  ASSERT_EQ(set->Add(Bstr(OLESTR("P2"))), S_OK);
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1", "OPR,12"}));
  ASSERT_EQ(probe2->put_ID(Bstr(OLESTR("Left"))), S_OK);
  EXPECT_EQ(IdOf(probe2.Get()), "Left");
  LONG count = 0;
  ASSERT_EQ(set->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  set.Reset();
  EXPECT_FALSE(context.expired());
  float lv = 0;
  EXPECT_EQ(probe2->get_Lv(&lv), S_OK) << "the set's release leaves the flag";
  probe2.Reset();
  EXPECT_TRUE(context.expired());
}

INSTANTIATE_FOR_BOTH_LINKS(SharedContextE2e);

}  // namespace
}  // namespace model_test
