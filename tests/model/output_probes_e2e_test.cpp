// The output probe set against kro-sim through a real pty and a real socket: the output probe
// lists it sends (and when it sends none), membership and output flags, Item and ItemOfNumber,
// the list taken at connect, clones, and refused or failed "OPR" exchanges.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_instrument.h"

namespace model_test {
namespace {

// Out-parameters start at this non-null value, which is never dereferenced. A refused call has to
// overwrite it with nullptr, so a getter that leaves its result untouched is noticed.
IProbe* const kProbeSentinel = reinterpret_cast<IProbe*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

class OutputProbesE2e : public SimInstrumentTest {
 protected:
  // instrument.outputProbes keeps the reference, so callers do not release the result. Do not use
  // it after outputProbes has been reset.
  IOutputProbes* Set() { return instrument.outputProbes.Get(); }

  LONG Count(IOutputProbes* set) {
    // No set can hold -1 members, so a get_Count that returned S_OK without writing its result
    // would fail the comparison in the caller.
    LONG count = -1;
    EXPECT_EQ(set->get_Count(&count), S_OK);
    return count;
  }
  // The probe number get_Item finds; 0 when refused, with `hr` and the description set.
  LONG ItemNumber(IOutputProbes* set, VARIANT index, HRESULT* hr, std::string* described) {
    IProbe* found = kProbeSentinel;
    *hr = set->get_Item(index, &found);
    *described = Described();
    if (FAILED(*hr)) {
      EXPECT_EQ(found, nullptr);
      return 0;
    }
    LONG number = 0;
    EXPECT_EQ(found->get_Number(&number), S_OK);
    // get_Item hands its caller a reference, which is given back here once the number has been
    // read.
    found->Release();
    return number;
  }
  // Whether a value of probe `number` can be read.
  bool Readable(LONG number) {
    float lv = 0;
    // Lv stands for the measured values here. The value read is ignored, so a probe that is in the
    // set but was never measured still counts as readable.
    const HRESULT hr = instrument.ProbeItf(number)->get_Lv(&lv);
    // This is the refusal a probe gives while its output flag is off, and its text is checked as
    // well. Any other failure just yields false.
    if (hr == static_cast<HRESULT>(0x800401AD)) {
      EXPECT_EQ(Described(), Sdk(kNoOutputProbes));
    }
    return hr == S_OK;
  }
};

TEST_P(OutputProbesE2e, AddAllSendsTheGrowingListAndRemoveAllSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("123"), "123"));
  // Stored before the probe joins, so that there is an old value for joining to clear. The -1 read
  // further down shows that it was cleared.
  instrument.Probe(2).StoreXYZ(95.047, 100, 108.883);
  ASSERT_EQ(Set()->AddAll(), S_OK);
  // The probes join one at a time and each join sends the whole list so far, so three probes take
  // three commands rather than a single "OPR,123".
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1", "OPR,12", "OPR,123"}));
  EXPECT_EQ(sim->state().output_list, "123");
  EXPECT_EQ(Count(Set()), 3);
  EXPECT_EQ(instrument.outputProbes->OutputProbeListText(), "123");
  for (LONG number = 1; number <= 3; ++number) EXPECT_TRUE(Readable(number)) << number;
  float lv = 0;
  ASSERT_EQ(instrument.ProbeItf(2)->get_Lv(&lv), S_OK);
  EXPECT_EQ(lv, -1.0f) << "joining cleared the earlier value";

  sim->clear_commands();
  // RemoveAll works on the program's side alone: the members and their flags go, but no command
  // tells the instrument. The two lists therefore differ until the next probe joins.
  ASSERT_EQ(Set()->RemoveAll(), S_OK);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(sim->state().output_list, "123") << "the instrument keeps its list";
  EXPECT_EQ(Count(Set()), 0);
  EXPECT_EQ(instrument.outputProbes->OutputProbeListText(), "");
  for (LONG number = 1; number <= 3; ++number) EXPECT_FALSE(Readable(number)) << number;

  // AddAll starts from an empty set whatever it held.
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P3"))), S_OK);
  // Drops the "OPR,3" that the Add above sent. If AddAll had kept P3 as a member, its first list
  // would already contain a 3 instead of being "OPR,1".
  sim->clear_commands();
  ASSERT_EQ(Set()->AddAll(), S_OK);
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1", "OPR,12", "OPR,123"}));
}

// Probes 1 and 3 connected; each step runs after the ones before it.
TEST_P(OutputProbesE2e, AddSendsTheListOnlyForANewMember) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("13"), "13"));
  enum Action { kAdd, kRemoveAll, kRename3 };
  const struct {
    Action action;
    const OLECHAR* id;
    HRESULT hr;
    // What this step alone sends, since the command log is cleared before each step.
    model_test::Commands sent;
    // nullptr stands for no error description. That is checked too, so the rename that follows the
    // refused null ID must not show the earlier refusal.
    const char* detail;
  } steps[] = {
      {kAdd, OLESTR("P3"), S_OK, {"OPR,3"}, nullptr},
      {kAdd, OLESTR("P3"), S_OK, {}, nullptr},  // already a member
      {kAdd, OLESTR("P2"), static_cast<HRESULT>(0x800401A6), {}, kInvalidProbeId},  // not connected
      {kAdd, OLESTR("p1"), static_cast<HRESULT>(0x800401A6), {}, kInvalidProbeId},  // case counts
      {kAdd, nullptr, static_cast<HRESULT>(0x800401A6), {}, kInvalidProbeId},
      {kRename3, OLESTR("Right"), S_OK, {}, nullptr},
      {kAdd, OLESTR("Right"), S_OK, {}, nullptr},  // the same member under its new ID
      {kRemoveAll, nullptr, S_OK, {}, nullptr},
      {kAdd, OLESTR("Right"), S_OK, {"OPR,3"}, nullptr},
      {kRemoveAll, nullptr, S_OK, {}, nullptr},
      {kAdd, OLESTR("P3"), S_OK, {"OPR,3"}, nullptr},  // the default ID still matches
      {kAdd, OLESTR("P1"), S_OK, {"OPR,13"}, nullptr},
  };
  // The set is not rebuilt between steps. For example, the second Add of "P3" sends nothing
  // because the first one made it a member, and after RemoveAll the same probe is new again.
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.action << " " << (step.id ? test_support::Narrow(step.id) : ""));
    sim->clear_commands();
    HRESULT hr = S_OK;
    switch (step.action) {
      case kAdd: hr = Set()->Add(Bstr(step.id)); break;
      case kRemoveAll: hr = Set()->RemoveAll(); break;
      case kRename3: hr = instrument.probes->SetProbeID(3, Bstr(step.id)); break;
    }
    EXPECT_EQ(hr, step.hr);
    EXPECT_EQ(Described(), step.detail ? Sdk(step.detail) : "");
    EXPECT_EQ(Commands(), step.sent);
  }
  // Probe 3 joined before probe 1, yet the list reads "13": it follows the probe numbers, not the
  // order of joining.
  EXPECT_EQ(sim->state().output_list, "13");
  // Item finds probe 3 by its default ID (the key) and by its current ID.
  for (const OLECHAR* id : {OLESTR("P3"), OLESTR("Right")}) {
    VARIANT index = TextIndex(id);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemNumber(Set(), index, &hr, &described), 3) << test_support::Narrow(id);
    // get_Item takes the VARIANT by value and leaves it to the caller, so the text inside is freed
    // here.
    VariantClear(&index);
  }
}

TEST_P(OutputProbesE2e, ItemAndItemOfNumberCountOnlyMembers) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("135"), "135"));
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P5"))), S_OK);
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P3"))), S_OK);
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,5", "OPR,35"}));
  EXPECT_EQ(Count(Set()), 2);

  VARIANT real;
  VariantInit(&real);
  // Converted to an integer, 1.0 would be a valid first position. The row that uses it shows that
  // the type is refused, whatever the value.
  real.vt = VT_R8;
  real.dblVal = 1.0;
  VARIANT empty;
  VariantInit(&empty);
  struct Row {
    const char* what;
    VARIANT index;
    LONG number;  // 0: refused
    HRESULT hr;
    const char* detail;
  };
  // An integer index is a position among the members, counted from 1 in order of probe number.
  // With members 3 and 5, index 1 finds probe 3 and index 2 finds probe 5, although 5 joined
  // first; 0 and 3 lie just outside at either end.
  const Row rows[] = {
      {"1", IntegerIndex(VT_I4, 1), 3, S_OK, nullptr},
      {"2 (VT_I2)", IntegerIndex(VT_I2, 2), 5, S_OK, nullptr},
      {"3", IntegerIndex(VT_I4, 3), 0, static_cast<HRESULT>(0x800401A0), kInvalidIndex},
      {"0", IntegerIndex(VT_I4, 0), 0, static_cast<HRESULT>(0x800401A0), kInvalidIndex},
      {"P5", TextIndex(OLESTR("P5")), 5, S_OK, nullptr},
      {"P1, connected but no member", TextIndex(OLESTR("P1")), 0, static_cast<HRESULT>(0x800401A6), kInvalidProbeId},
      {"1.0", real, 0, static_cast<HRESULT>(0x80040192), kInvalidArgument},
      {"empty", empty, 0, static_cast<HRESULT>(0x80040192), kInvalidArgument},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemNumber(Set(), row.index, &hr, &described), row.number);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(described, row.detail ? Sdk(row.detail) : "");
    // VariantClear needs a VARIANT it can change, and the row is const. The copy shares the row's
    // string, so this frees it once, and row.index must not be used afterwards.
    VARIANT index = row.index;
    VariantClear(&index);
  }

  const struct {
    LONG number;
    HRESULT hr;
  } byNumber[] = {{3, S_OK}, {5, S_OK}, {1, static_cast<HRESULT>(0x80040192)}, {6, static_cast<HRESULT>(0x80040192)},
                  {0, static_cast<HRESULT>(0x80040192)}};
  // Here the argument is the probe number, not a position: 3 finds probe 3, while Item refused the
  // integer 3 above. Probe 1 is connected but no member, so it is refused just like 0 and 6.
  for (const auto& row : byNumber) {
    SCOPED_TRACE(row.number);
    IProbe* found = kProbeSentinel;
    EXPECT_EQ(Set()->get_ItemOfNumber(row.number, &found), row.hr);
    if (row.hr == S_OK) {
      // The set hands out the instrument's own probe object, unlike a clone, which holds copies.
      EXPECT_EQ(found, instrument.ProbeItf(row.number));
      found->Release();
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(Described(), Sdk(kInvalidArgument)) << "no range error: any number without a member";
    }
  }
  // The calls run while the array is being filled, in the order written. The description checked
  // after the loop is what remains once all five have been made.
  const struct {
    const char* what;
    HRESULT hr;
  } nullResults[] = {
      {"Item", Set()->get_Item(IntegerIndex(VT_I4, 1), nullptr)},
      {"ItemOfNumber", Set()->get_ItemOfNumber(3, nullptr)},
      {"Count", Set()->get_Count(nullptr)},
      {"_NewEnum", Set()->get__NewEnum(nullptr)},
      {"Clone", Set()->Clone(nullptr)},
  };
  for (const auto& row : nullResults) EXPECT_EQ(row.hr, E_POINTER) << row.what;
  EXPECT_EQ(Described(), Sdk(kNullPointer));
  // The log still holds just the two lists from the Adds, so none of the lookups above sent
  // anything.
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,5", "OPR,35"}));
}

TEST_P(OutputProbesE2e, TheListTakenAtConnectSetsOnlyProbeOnesFlag) {
  krosim::Config config = SimConfig("12");
  config.output_list = "12";
  ASSERT_NO_FATAL_FAILURE(Start(config, "12"));
  instrument.Probe(1).StoreXYZ(95.047, 100, 108.883);
  // SetFromList adds the listed probes one by one, so "12" sends two growing lists even though the
  // simulator was configured with that same list.
  ASSERT_EQ(instrument.outputProbes->SetFromList(OLESTR("12")), S_OK);
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1", "OPR,12"}));
  EXPECT_EQ(Count(Set()), 2);
  EXPECT_TRUE(Readable(1));
  float lv = 0;
  ASSERT_EQ(instrument.ProbeItf(1)->get_Lv(&lv), S_OK);
  EXPECT_EQ(lv, 100.0f) << "the list taken at connect resets no value";
  EXPECT_FALSE(Readable(2));

  // A plain Add of a member changes nothing; AddAll makes every member readable.
  sim->clear_commands();
  // Probe 2 is already a member, so Add returns early: no command and no flag. AddAll empties the
  // set first, which makes probe 2 join anew and gain its flag.
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P2"))), S_OK);
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(Readable(2));
  ASSERT_EQ(Set()->AddAll(), S_OK);
  EXPECT_TRUE(Readable(2));

  // Digits only count; a listed probe that is not connected is refused, after the set was emptied.
  sim->clear_commands();
  // The "x" and the comma are skipped, which leaves probe 2 as the whole list. Probe 1 loses its
  // flag because the set is emptied first.
  ASSERT_EQ(instrument.outputProbes->SetFromList(OLESTR("x2,")), S_OK);
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,2"}));
  EXPECT_FALSE(Readable(1));
  EXPECT_FALSE(Readable(2)) << "only probe 1 gets its flag from the list";
  sim->clear_commands();
  // Probe 1 joins and is sent before probe 3 is refused, and that step is not undone: one member
  // and one command remain.
  EXPECT_EQ(instrument.outputProbes->SetFromList(OLESTR("13")), static_cast<HRESULT>(0x8004019C));
  EXPECT_EQ(Described(), Sdk(kProbeNotConnected));
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1"}));
  EXPECT_EQ(Count(Set()), 1);
}

TEST_P(OutputProbesE2e, ACloneIsASnapshotThatRefusesChanges) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("123"), "123"));
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P3"))), S_OK);
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P1"))), S_OK);
  // Stored after the Adds, because joining would have cleared the values.
  instrument.Probe(3).StoreXYZ(95.047, 100, 108.883);
  sim->clear_commands();

  ComPtr<IOutputProbes> clone;
  ASSERT_EQ(Set()->Clone(&clone), S_OK);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Count(clone.Get()), 2);
  // A measurement after the clone, and a new membership, do not reach the clone.
  instrument.Probe(3).StoreXYZ(10, 20, 30);
  // The live probes lose their flags here. The copy of probe 3 can still be read below, so the
  // clone carries the flag as well as the values it had when it was made.
  ASSERT_EQ(Set()->RemoveAll(), S_OK);
  IProbe* copy3 = nullptr;
  ASSERT_EQ(clone->get_ItemOfNumber(3, &copy3), S_OK);
  EXPECT_NE(copy3, instrument.ProbeItf(3)) << "a copy, not the instrument's probe";
  float lv = 0;
  ASSERT_EQ(copy3->get_Lv(&lv), S_OK);
  // 100 is the Y stored before the clone was taken; the later measurement would have given 20.
  EXPECT_EQ(lv, 100.0f);
  HRESULT hr = S_OK;
  std::string described;
  EXPECT_EQ(ItemNumber(clone.Get(), IntegerIndex(VT_I4, 1), &hr, &described), 1);
  EXPECT_EQ(ItemNumber(clone.Get(), IntegerIndex(VT_I4, 2), &hr, &described), 3);

  const struct {
    const char* what;
    HRESULT hr;
  } refused[] = {
      {"Add", clone->Add(Bstr(OLESTR("P2")))},
      {"AddAll", clone->AddAll()},
      {"RemoveAll", clone->RemoveAll()},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(row.hr, static_cast<HRESULT>(0x80040191)) << row.what;
  }
  ComPtr<IOutputProbes> cloneOfClone;
  EXPECT_EQ(clone->Clone(&cloneOfClone), static_cast<HRESULT>(0x80040191));
  EXPECT_EQ(Described(), Sdk(kCannotExecuteNow));
  EXPECT_FALSE(cloneOfClone);
  // A clone refuses Add with 0x80040191, but a null ID gets the invalid-ID code instead, so the
  // order of the two checks is visible to callers.
  EXPECT_EQ(clone->Add(nullptr), static_cast<HRESULT>(0x800401A6)) << "the ID is checked first";
  EXPECT_EQ(Count(clone.Get()), 2);

  // Its probes share the alias table but cannot rename.
  EXPECT_EQ(copy3->put_ID(Bstr(OLESTR("Right"))), E_FAIL);
  EXPECT_EQ(Described(), "");
  // The rename goes through the instrument's collection, and the copy made earlier reports the new
  // ID. IDs are therefore not frozen in a clone as its values are.
  ASSERT_EQ(instrument.probes->SetProbeID(3, Bstr(OLESTR("Right"))), S_OK);
  EXPECT_EQ(IdOf(copy3), "Right");
  copy3->Release();
  EXPECT_TRUE(Commands().empty()) << "nothing a clone does is sent";

  // The clone of an empty set is empty.
  ComPtr<IOutputProbes> emptyClone;
  // The live set has been empty since the RemoveAll above.
  ASSERT_EQ(Set()->Clone(&emptyClone), S_OK);
  EXPECT_EQ(Count(emptyClone.Get()), 0);
}

TEST_P(OutputProbesE2e, EnumerationIsASnapshotOfTheMembers) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("123"), "123"));
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P3"))), S_OK);
  ASSERT_EQ(Set()->Add(Bstr(OLESTR("P2"))), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(Set()->get__NewEnum(&unknown), S_OK);
  ASSERT_EQ(Set()->RemoveAll(), S_OK);
  // The enumerator was taken while 2 and 3 were members and still yields both after RemoveAll, in
  // order of number although 3 joined first.
  EXPECT_EQ(EnumeratedNumbers(unknown.Get()), (std::vector<LONG>{2, 3}));
}

// A refused or failed "OPR" leaves the joining probe a member, with its values and flag as they
// were, while the instrument keeps its list.
TEST_P(OutputProbesE2e, AFailedListLeavesTheProbeAMemberWithItsFlagUnchanged) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("12"), "12"));
  instrument.Probe(1).StoreXYZ(95.047, 100, 108.883);
  const std::string listBefore = sim->state().output_list;
  sim->fail_next("OPR", "ER10");
  EXPECT_EQ(Set()->Add(Bstr(OLESTR("P1"))), static_cast<HRESULT>(0x800401FD));
  // Takes the whole error object instead of just its text, because the interface it was reported
  // under is checked as well.
  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  EXPECT_EQ(seen.description, "KRO Command Error\n--invalid command\ncheck program");
  EXPECT_EQ(test_support::GuidText(seen.guid), test_support::GuidText(IID_IOutputProbes));
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1"}));
  EXPECT_EQ(sim->state().output_list, listBefore);
  EXPECT_EQ(Count(Set()), 1);
  EXPECT_EQ(instrument.outputProbes->OutputProbeListText(), "1");
  EXPECT_FALSE(Readable(1)) << "its flag was not set";
  // A second Add of the member sends nothing, as for any member.
  sim->clear_commands();
  // Repeating Add is thus no way to resend a refused list: the probe already counts as a member,
  // although its flag is off and the instrument never took the list.
  EXPECT_EQ(Set()->Add(Bstr(OLESTR("P1"))), S_OK);
  EXPECT_TRUE(Commands().empty());

  // AddAll stops at the first failure.
  sim->fail_next("OPR", "ER03");
  sim->clear_commands();
  // The set is emptied, probe 1 joins and its list is refused, so probe 2 is never tried. That is
  // why one command and one member are left.
  EXPECT_EQ(Set()->AddAll(), static_cast<HRESULT>(0x800401F7));
  EXPECT_EQ(Described(), "KRO Command Error\n--unacceptable calibraion data\n--check value");
  EXPECT_EQ(Commands(), (model_test::Commands{"OPR,1"}));
  EXPECT_EQ(Count(Set()), 1);

  // A port failure: reported as such, E_FAIL.
  Port().Close();
  EXPECT_EQ(Set()->AddAll(), E_FAIL);
  const test_support::ErrorSeen portFailure = test_support::TakeErrorInfo();
  // rfind with position 0 tests for a prefix; the rest of the text is left open.
  EXPECT_EQ(portFailure.description.rfind("Communication Port Error\n", 0), 0u) << portFailure.description;
  EXPECT_EQ(Count(Set()), 1);
}

TEST_P(OutputProbesE2e, ReleasingTheSetSendsNothingAndLeavesTheFlags) {
  ASSERT_NO_FATAL_FAILURE(Start(SimConfig("12"), "12"));
  ASSERT_EQ(Set()->AddAll(), S_OK);
  sim->clear_commands();
  // The flags belong to the probes, not to the set, so the values stay readable after it is
  // released. From here on Set() has no object to return.
  instrument.outputProbes.Reset();
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(Readable(1));
  EXPECT_TRUE(Readable(2));
}

// A TEST_P body runs only for parameters that have been instantiated, so without this line none of
// the tests above would run.
INSTANTIATE_FOR_BOTH_LINKS(OutputProbesE2e);

}  // namespace
}  // namespace model_test
