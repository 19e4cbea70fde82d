// The probe collection and probe IDs: Item by position, by ID and by number, the refused index
// types, enumeration, and renaming through the collection's SetProbeID and the probe's own put_ID,
// each with its checks in order.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument_probes.h"

namespace model_test {
namespace {

IProbe* const kProbeSentinel = reinterpret_cast<IProbe*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

class ProbeIds : public ModelTest {
 protected:
  void Connect(std::string_view connected) {
    ASSERT_NO_FATAL_FAILURE(BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(), connected, instrument));
  }
  IProbes* Probes() { return instrument.probes.Get(); }

  // The probe number get_Item finds (0 when refused, with `hr` and `described` set).
  LONG ItemNumber(VARIANT index, HRESULT* hr, std::string* described = nullptr) {
    IProbe* found = kProbeSentinel;
    *hr = Probes()->get_Item(index, &found);
    const std::string text = Described();
    if (described != nullptr) *described = text;
    if (FAILED(*hr)) {
      EXPECT_EQ(found, nullptr) << "a refused request clears its result";
      return 0;
    }
    LONG number = 0;
    EXPECT_EQ(found->get_Number(&number), S_OK);
    found->Release();
    return number;
  }
  LONG ItemNumberById(const OLECHAR* id, HRESULT* hr, std::string* described = nullptr) {
    VARIANT index = TextIndex(id);
    const LONG number = ItemNumber(index, hr, described);
    VariantClear(&index);
    return number;
  }
};

TEST_F(ProbeIds, ItemByPositionCountsInProbeNumberOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect("31"));
  LONG count = 0;
  ASSERT_EQ(Probes()->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  const struct {
    VARTYPE type;
    LONG index;
    LONG number;  // 0: refused with 400/416
  } rows[] = {
      {VT_I4, 1, 1}, {VT_I4, 2, 3}, {VT_I2, 1, 1}, {VT_I2, 2, 3},
      {VT_I4, 0, 0}, {VT_I4, 3, 0}, {VT_I2, 0, 0}, {VT_I2, -1, 0}, {VT_I4, -2147483647 - 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "vt " << row.type << " index " << row.index);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemNumber(IntegerIndex(row.type, row.index), &hr, &described), row.number);
    if (row.number == 0) {
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A0));
      EXPECT_EQ(described, Sdk(kInvalidIndex));
    }
  }
}

TEST_F(ProbeIds, ItemRefusesEveryOtherIndexType) {
  ASSERT_NO_FATAL_FAILURE(Connect("13"));
  LONG byReference = 2;
  BSTR text = SysAllocString(OLESTR("P3"));
  std::vector<VARIANT> indexes;
  auto add = [&](VARTYPE type, auto set) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    set(v);
    indexes.push_back(v);
  };
  add(VT_R8, [](VARIANT& v) { v.dblVal = 2.0; });
  add(VT_R4, [](VARIANT& v) { v.fltVal = 1.0f; });
  add(VT_EMPTY, [](VARIANT&) {});
  add(VT_NULL, [](VARIANT&) {});
  add(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
  add(VT_UI4, [](VARIANT& v) { v.ulVal = 1; });
  add(VT_UI2, [](VARIANT& v) { v.uiVal = 1; });
  add(VT_I1, [](VARIANT& v) { v.cVal = 1; });
  add(VT_UI1, [](VARIANT& v) { v.bVal = 1; });
  add(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 10000; });
  add(VT_I4 | VT_BYREF, [&](VARIANT& v) { v.plVal = &byReference; });
  add(VT_BSTR | VT_BYREF, [&](VARIANT& v) { v.pbstrVal = &text; });
  add(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; });
  for (const VARIANT& index : indexes) {
    SCOPED_TRACE(::testing::Message() << "vt " << index.vt);
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemNumber(index, &hr, &described), 0);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80040192));
    EXPECT_EQ(described, Sdk(kInvalidArgument));
  }
  SysFreeString(text);
}

TEST_F(ProbeIds, ItemByNumberWithoutARangeCheck) {
  ASSERT_NO_FATAL_FAILURE(Connect("13"));
  const struct {
    LONG number;
    bool found;
  } rows[] = {{1, true}, {3, true}, {2, false}, {0, false}, {6, false}, {-1, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    IProbe* found = kProbeSentinel;
    const HRESULT hr = Probes()->get_ItemOfNumber(row.number, &found);
    if (row.found) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(found, instrument.ProbeItf(row.number));
      found->Release();
    } else {
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A5));
      EXPECT_EQ(Described(), Sdk(kInvalidProbeNumber));
      EXPECT_EQ(found, nullptr);
    }
  }
  EXPECT_EQ(Probes()->get_ItemOfNumber(1, nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
  EXPECT_EQ(Probes()->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(Probes()->get_Item(IntegerIndex(VT_I4, 1), nullptr), E_POINTER);
  EXPECT_EQ(Probes()->get__NewEnum(nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
}

// One instrument with probes 1, 2 and 3, renamed step by step; each row runs after the ones
// before it.
TEST_F(ProbeIds, SetProbeIdChecksTextThenNumberThenDuplicates) {
  ASSERT_NO_FATAL_FAILURE(Connect("123"));
  const struct {
    LONG number;
    const OLECHAR* id;
    HRESULT hr;
    const char* detail;
  } steps[] = {
      {3, OLESTR("Left"), S_OK, nullptr},
      {3, OLESTR("Left"), static_cast<HRESULT>(0x80040193), kDuplicateId},  // its own current ID
      {1, OLESTR("P2"), static_cast<HRESULT>(0x80040193), kDuplicateId},    // probe 2's
      {1, OLESTR("left"), S_OK, nullptr},                                   // case counts
      {0, OLESTR("X"), static_cast<HRESULT>(0x800401A5), kInvalidProbeNumber},
      {6, OLESTR("X"), static_cast<HRESULT>(0x800401A5), kInvalidProbeNumber},
      {0, nullptr, static_cast<HRESULT>(0x800401A6), kInvalidProbeId},  // the text goes first
      {6, OLESTR("Left"), static_cast<HRESULT>(0x800401A5), kInvalidProbeNumber},  // then the number
      {4, OLESTR("X"), S_OK, nullptr},  // not connected, still renamed
      {2, OLESTR("X"), static_cast<HRESULT>(0x80040193), kDuplicateId},
      {2, OLESTR("P1"), S_OK, nullptr},  // a free default ID of another number
      // The entry of an unconnected number is empty, so the empty text is taken while one is.
      {1, OLESTR(""), static_cast<HRESULT>(0x80040193), kDuplicateId},
      {4, OLESTR("a name far longer than ten characters"), S_OK, nullptr},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.number << " " << (step.id ? test_support::Narrow(step.id) : "(null)"));
    const tintra::CProbeAliasID before = instrument.context->ProbeAliasTable();
    EXPECT_EQ(Probes()->SetProbeID(step.number, Bstr(step.id)), step.hr);
    if (step.detail != nullptr) {
      EXPECT_EQ(Described(), Sdk(step.detail));
      for (LONG n = 1; n <= 5; ++n) {
        EXPECT_EQ(instrument.context->ProbeAliasTable().GetID(n), before.GetID(n)) << "a refusal changes nothing";
      }
    }
  }
  EXPECT_EQ(IdOf(instrument.ProbeItf(1)), "left");
  EXPECT_EQ(IdOf(instrument.ProbeItf(2)), "P1");
  EXPECT_EQ(IdOf(instrument.ProbeItf(3)), "Left");
  EXPECT_EQ(test_support::Narrow(instrument.context->ProbeAliasTable().GetID(4)), "a name far longer than ten characters");

  // Keys are looked up before current IDs and do not follow renames.
  const struct {
    const OLECHAR* id;
    LONG number;  // 0: refused with 400/422
  } lookups[] = {
      {OLESTR("P1"), 1}, {OLESTR("P2"), 2},   {OLESTR("P3"), 3}, {OLESTR("Left"), 3},
      {OLESTR("left"), 1}, {OLESTR("LEFT"), 0}, {OLESTR("X"), 0}, {OLESTR("P4"), 0},
  };
  for (const auto& lookup : lookups) {
    SCOPED_TRACE(test_support::Narrow(lookup.id));
    HRESULT hr = S_OK;
    std::string described;
    EXPECT_EQ(ItemNumberById(lookup.id, &hr, &described), lookup.number);
    if (lookup.number == 0) {
      EXPECT_EQ(hr, static_cast<HRESULT>(0x800401A6));
      EXPECT_EQ(described, Sdk(kInvalidProbeId));
    }
  }
}

// put_ID on probe 1 of an instrument with probes 1 and 3, step by step.
TEST_F(ProbeIds, PutIdRefusesDefaultIdsAndTakenIdsInOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect("13"));
  IProbe* probe1 = instrument.ProbeItf(1);
  const struct {
    const OLECHAR* id;
    HRESULT hr;
    const char* detail;
    const char* idAfter;
  } steps[] = {
      {nullptr, static_cast<HRESULT>(0x800401A6), kInvalidProbeId, "P1"},
      {OLESTR("P3"), static_cast<HRESULT>(0x80040193), kDuplicateId, "P1"},
      {OLESTR("P2"), static_cast<HRESULT>(0x80040193), kDuplicateId, "P1"},  // no probe 2, still a default ID
      {OLESTR("P1"), static_cast<HRESULT>(0x80040193), kDuplicateId, "P1"},
      {OLESTR("Left"), S_OK, nullptr, "Left"},
      {OLESTR("Left"), static_cast<HRESULT>(0x80040193), kDuplicateId, "Left"},  // its own
      {OLESTR("P1"), static_cast<HRESULT>(0x80040193), kDuplicateId, "Left"},    // no way back here
      {OLESTR("p1"), S_OK, nullptr, "p1"},
      {OLESTR(""), static_cast<HRESULT>(0x80040193), kDuplicateId, "p1"},  // probe 2's empty entry
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.id ? test_support::Narrow(step.id) : "(null)");
    EXPECT_EQ(probe1->put_ID(Bstr(step.id)), step.hr);
    EXPECT_EQ(Described(), step.detail ? Sdk(step.detail) : "");
    EXPECT_EQ(IdOf(probe1), step.idAfter);
  }
  ASSERT_EQ(probe1->put_ID(Bstr(OLESTR("Left"))), S_OK);
  HRESULT hr = S_OK;
  EXPECT_EQ(ItemNumberById(OLESTR("Left"), &hr), 1);
  // The collection's SetProbeID gives the default ID back.
  EXPECT_EQ(Probes()->SetProbeID(1, Bstr(OLESTR("P1"))), S_OK);
  EXPECT_EQ(IdOf(probe1), "P1");
}

TEST_F(ProbeIds, AClonedProbeRefusesANewIdSilentlyAfterTheOtherChecks) {
  ASSERT_NO_FATAL_FAILURE(Connect("12"));
  ObjectPtr<CProbe> copy;
  ASSERT_EQ(tintra::MakeObject(&copy, instrument.context), S_OK);
  copy->CopyFrom(instrument.Probe(2));
  ASSERT_EQ(instrument.probes->SetProbeID(1, Bstr(OLESTR("Left"))), S_OK);
  const struct {
    const OLECHAR* id;
    HRESULT hr;
    const char* detail;  // null: no description at all
  } rows[] = {
      {nullptr, static_cast<HRESULT>(0x800401A6), kInvalidProbeId},
      {OLESTR("P2"), static_cast<HRESULT>(0x80040193), kDuplicateId},
      {OLESTR("Left"), static_cast<HRESULT>(0x80040193), kDuplicateId},
      {OLESTR("Right"), E_FAIL, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id ? test_support::Narrow(row.id) : "(null)");
    // A description left by an earlier failure must not stand for the silent one.
    EXPECT_EQ(instrument.probes->SetProbeID(9, Bstr(OLESTR("Z"))), static_cast<HRESULT>(0x800401A5));
    EXPECT_EQ(copy->put_ID(Bstr(row.id)), row.hr);
    const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
    EXPECT_EQ(seen.present, row.detail != nullptr);
    if (row.detail != nullptr) {
      EXPECT_EQ(seen.description, Sdk(row.detail));
      EXPECT_EQ(test_support::GuidText(seen.guid), test_support::GuidText(IID_IProbe));
    }
    EXPECT_EQ(IdOf(copy.Get()), "P2");
  }
  copy.Reset();
}

TEST_F(ProbeIds, NumberAndIdNeedNoOutputFlag) {
  ASSERT_NO_FATAL_FAILURE(Connect("12"));
  IProbe* probe2 = instrument.ProbeItf(2);
  LONG number = 0;
  EXPECT_EQ(probe2->get_Number(&number), S_OK);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(IdOf(probe2), "P2");
  EXPECT_EQ(probe2->get_Number(nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
  EXPECT_EQ(probe2->get_ID(nullptr), E_POINTER);
  EXPECT_EQ(Described(), Sdk(kNullPointer));
}

TEST_F(ProbeIds, EnumerationYieldsDispatchReferencesInNumberOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect("531"));
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(Probes()->get__NewEnum(&unknown), S_OK);
  EXPECT_EQ(EnumeratedNumbers(unknown.Get()), (std::vector<LONG>{1, 3, 5}));
}

}  // namespace
}  // namespace model_test
