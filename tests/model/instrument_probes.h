// What an instrument's connect builds for its probes, for tests that have no instrument object: a
// probe per connected number with its default ID, number and memory-status record, the default
// IDs in the alias table, the probe collection and the output probe set (not yet filled).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error_info_seen.h"
#include "model/instrument_context.h"
#include "model/output_probes.h"
#include "model/probe.h"
#include "model/probes.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "owned_text.h"
#include "test_text.h"

namespace model_test {

using tintra::ComPtr;
using tintra::CProbe;
using tintra::IdText;
using tintra::ObjectPtr;

struct InstrumentProbes {
  std::shared_ptr<tintra::InstrumentContext> context;
  std::array<ObjectPtr<CProbe>, tintra::kProbeCount> probe;  // index: number − 1; empty: not connected
  ObjectPtr<tintra::CProbes> probes;
  ObjectPtr<tintra::COutputProbes> outputProbes;

  CProbe& Probe(LONG number) { return *probe[number - 1].Get(); }
  IProbe* ProbeItf(LONG number) { return probe[number - 1].Get(); }
};

// Connects the probes whose digits `connected` holds ("135"), in ascending number.
inline void BuildInstrumentProbes(std::shared_ptr<tintra::InstrumentContext> context, std::string_view connected,
                                  InstrumentProbes& built) {
  built.context = std::move(context);
  ASSERT_EQ(tintra::MakeObject(&built.probes, built.context), S_OK);
  ASSERT_EQ(tintra::MakeObject(&built.outputProbes, built.context), S_OK);
  for (LONG number = 1; number <= tintra::kProbeCount; ++number) {
    if (connected.find(static_cast<char>('0' + number)) == std::string_view::npos) continue;
    ObjectPtr<CProbe>& probe = built.probe[number - 1];
    ASSERT_EQ(tintra::MakeObject(&probe, built.context), S_OK);
    probe->SetDefaultID(tintra::DefaultProbeID(number));
    probe->SetNumber(number);
    probe->SetReference(tintra::SharedProbeMemoryStatus(built.context, number));
    built.context->ProbeAliasTable().SetID(number, tintra::DefaultProbeID(number));
    ASSERT_EQ(built.probes->AddProbe(probe.Get()), S_OK);
  }
  for (LONG number = 1; number <= tintra::kProbeCount; ++number) {
    built.outputProbes->SetProbe(number, built.probe[number - 1].Get());
  }
}

using test_support::Bstr;
using test_support::TakeText;

inline std::string IdOf(IProbe* probe) {
  BSTR id = nullptr;
  EXPECT_EQ(probe->get_ID(&id), S_OK);
  return TakeText(id);
}

// A VARIANT index of one of the integer types.
inline VARIANT IntegerIndex(VARTYPE type, LONG value) {
  VARIANT index;
  VariantInit(&index);
  index.vt = type;
  if (type == VT_I2) {
    index.iVal = static_cast<SHORT>(value);
  } else {
    index.lVal = value;
  }
  return index;
}

// A text index (a new BSTR, for VariantClear).
inline VARIANT TextIndex(const OLECHAR* id) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = SysAllocString(id);
  return index;
}

// The probe numbers an enumerator from _NewEnum yields, in order; each item must be a dispatch
// reference to a probe (0 stands for one that is not).
inline std::vector<LONG> EnumeratedNumbers(IUnknown* unknown) {
  std::vector<LONG> numbers;
  ComPtr<IEnumVARIANT> enumerator;
  if (unknown == nullptr || unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)) != S_OK) {
    ADD_FAILURE() << "no variant enumerator";
    return numbers;
  }
  VARIANT item;
  VariantInit(&item);
  ULONG fetched = 0;
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    EXPECT_EQ(item.vt, VT_DISPATCH);
    ComPtr<IProbe> probe;
    LONG number = 0;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr &&
        item.pdispVal->QueryInterface(IID_IProbe, reinterpret_cast<void**>(&probe)) == S_OK) {
      EXPECT_EQ(probe->get_Number(&number), S_OK);
    }
    numbers.push_back(number);
    VariantClear(&item);
  }
  return numbers;
}

// The description a failure left for the client ("" when it left none), taken off the thread.
inline std::string Described() { return test_support::TakeErrorInfo().description; }

// What a report of category 400 describes for each detail the probes use.
inline std::string Sdk(const char* detailText) { return std::string("SDK Command Error\n") + detailText; }
inline constexpr const char* kNoOutputProbes = "--No output probes have been specified\n--check program";
inline constexpr const char* kNullPointer = "--null pointer\n--check program";
inline constexpr const char* kInvalidProbeId = "--invalid Probe ID\n--check value";
inline constexpr const char* kDuplicateId = "--duplication of name or ID,etc\n--check context";
inline constexpr const char* kInvalidArgument = "--invalid argument\n--check value";
inline constexpr const char* kInvalidIndex = "--invalid index\n--check value";
inline constexpr const char* kInvalidProbeNumber = "--invalid Probe number\n--check value";
inline constexpr const char* kCannotExecuteNow = "--cannot execute now\n--check context";
inline constexpr const char* kProbeNotConnected = "--probe not connected\n--check program";

// Each test runs in an apartment of its own with no error information left over, and checks that
// every object it made was released.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetErrorInfo(0, nullptr);
    locksBefore_ = tintra::ModuleLockCount();
  }
  void TearDown() override {
    ReleaseObjects();
    EXPECT_EQ(tintra::ModuleLockCount(), locksBefore_) << "every object made by the test was released";
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }
  // Drops the test's own references; a fixture that holds more extends it.
  virtual void ReleaseObjects() { instrument = {}; }

  InstrumentProbes instrument;

 private:
  LONG locksBefore_ = 0;
};

}  // namespace model_test
